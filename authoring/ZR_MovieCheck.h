#pragma once

// Whether a file can be a project's movie, and if not, why: the message number of the reason,
// for the text "the file cannot be used as the movie" shown by the movie panel.

#include "foundation/ZR_Path.h"

// The text that names the file and the reason.
constexpr int kZR_MovieRefusedMessage = 10520;

// 0 when the file is a movie whose header reads; else the string number of the reason: the file
// cannot be read (10521), is empty (10522), is a movie compressed in a form the projector cannot
// play (10523), has a damaged or cut header (10524), or is no movie at all (10525).
[[nodiscard]] int ZR_MovieRefusalReason(const CZR_Path& path);
