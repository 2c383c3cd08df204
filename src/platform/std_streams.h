// Standard output and standard error, unbuffered by stdio: what the program
// prints there goes out at once, before any exit.
#pragma once

#include <cstddef>
#include <string_view>

bool stdout_is_terminal();
// 0 when every byte went out, else the errno of the failed write.
int write_stdout(std::string_view bytes);
void write_stderr(std::string_view bytes);
