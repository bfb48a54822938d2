// What a stored value's first bytes say it is: one of the picture formats a
// browser shows (GIF, PNG, JPEG, WebP), or anything else. Only the bytes
// decide, never a name or a stored type, so a value is served as a picture
// only when a browser will draw it as one.
#pragma once

#include <cstddef>
#include <string_view>

namespace tabrix::site {

enum class PictureKind { kNone, kGif, kPng, kJpeg, kWebp };

// How many leading bytes PictureKindOf needs to tell every kind.
inline constexpr std::size_t kPictureMagicBytes = 12;

// The kind the leading bytes `head` announce; kNone for anything else,
// a shorter value included.
PictureKind PictureKindOf(std::string_view head);

// The media type a kind is served with ("image/png"); "" for kNone.
std::string_view PictureMediaType(PictureKind kind);

// The kind's short name for the site's script ("png"); "" for kNone.
std::string_view PictureKindName(PictureKind kind);

}  // namespace tabrix::site
