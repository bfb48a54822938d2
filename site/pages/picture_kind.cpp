/*
 * Tells a picture format from a value's leading bytes, then maps that kind to the media type and
 * the short name it is served with. PictureKindName is derived from PictureMediaType, so the two
 * never disagree.
 */
#include "site/pages/picture_kind.h"

namespace tabrix::site {

PictureKind PictureKindOf(std::string_view head) {
  using namespace std::string_view_literals;
  if (head.starts_with("GIF87a"sv) || head.starts_with("GIF89a"sv)) return PictureKind::kGif;
  if (head.starts_with("\x89PNG\r\n\x1A\n"sv)) return PictureKind::kPng;
  if (head.starts_with("\xFF\xD8\xFF"sv)) return PictureKind::kJpeg;
  // RIFF, four bytes of length, then the form type.
  if (head.size() >= 12 && head.starts_with("RIFF"sv) && head.substr(8, 4) == "WEBP"sv)
    return PictureKind::kWebp;
  // A value that is too short for a format's signature, or that starts with anything else, falls
  // through to kNone.
  return PictureKind::kNone;
}

std::string_view PictureMediaType(PictureKind kind) {
  switch (kind) {
    case PictureKind::kGif: return "image/gif";
    case PictureKind::kPng: return "image/png";
    case PictureKind::kJpeg: return "image/jpeg";
    case PictureKind::kWebp: return "image/webp";
    case PictureKind::kNone: break;
  }
  return "";
}

std::string_view PictureKindName(PictureKind kind) {
  std::string_view type = PictureMediaType(kind);
  // Drops the six-character "image/" prefix, so "image/png" gives "png"; the empty type of kNone
  // is returned unchanged.
  return type.empty() ? type : type.substr(6);
}

}  // namespace tabrix::site
