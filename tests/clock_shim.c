/* Preloaded into kova by the end-to-end tests: time() answers the seconds
   since the epoch in KOVA_TEST_NOW, so a run can be dated in any year that
   the host's localtime can express. Built without sanitizers, since it also
   goes into plain builds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

time_t time(time_t* out) {
  const char* now = getenv("KOVA_TEST_NOW");
  time_t t;
  if (now != NULL && *now != '\0') {
    t = (time_t)strtoll(now, NULL, 10);
  } else {
    time_t (*real)(time_t*) = (time_t(*)(time_t*))dlsym(RTLD_NEXT, "time");
    t = real != NULL ? real(NULL) : (time_t)-1;
  }
  if (out != NULL) *out = t;
  return t;
}
