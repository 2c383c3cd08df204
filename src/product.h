// The product's own texts, the same wherever they stand: the usage screen,
// the banner, the listing's header and trailer.
#pragma once

inline constexpr const char kProductName[] = "K.O.V.A";
inline constexpr const char kMakersNotice[] = "(c) the kova developers";
inline constexpr const char kProgramVersion[] = "v1.4";
// The version as --version gives it, GNU style: "kova 1.4".
inline constexpr const char kVersionNumber[] = "1.4";
inline constexpr const char kCopyrightLine[] =
    "Copyright (C) 2026 the kova developers";
