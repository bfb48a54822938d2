#include "host/adodb/connection_string.h"

#include "host/error.h"

namespace tabrix::adodb {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string LowerAscii(std::string_view s) {
  std::string lower(s);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && LowerAscii(s.substr(0, prefix.size())) == prefix;
}

[[noreturn]] void Malformed(std::string_view text, const std::string& why) {
  RaiseError(kErrAdoArguments, "malformed connection string '" + RedactPassword(text) + "': " + why);
}

bool IsKeyByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of the value that starts at `from`: a quoted value runs to its
// closing quote (a doubled quote stays inside), any other to the next
// `stops` character.
size_t ValueEnd(std::string_view text, size_t from, std::string_view stops) {
  if (from < text.size() && (text[from] == '"' || text[from] == '\'')) {
    char quote = text[from];
    size_t i = from + 1;
    while (i < text.size()) {
      if (text[i] == quote) {
        if (i + 1 < text.size() && text[i + 1] == quote) {
          i += 2;
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return text.size();
  }
  size_t end = text.find_first_of(stops, from);
  return end == std::string_view::npos ? text.size() : end;
}

// `text` with the password of every "scheme://user:password@host" in it
// replaced by "***", wherever it stands (a URI given as a key's value).
std::string RedactUserinfo(std::string text) {
  size_t from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    size_t start = from + 3;
    size_t end = text.find_first_of("/?#;\"' ", start);
    if (end == std::string::npos) end = text.size();
    size_t at = text.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      size_t colon = text.find(':', start);
      if (colon < at && text.compare(colon + 1, at - colon - 1, "***") != 0)
        text.replace(colon + 1, at - colon - 1, "***");
    }
    from = start;
  }
  return text;
}

}  // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString parsed;
  parsed.text_ = std::string(text);
  std::string_view trimmed = Trim(text);
  if (trimmed.empty()) RaiseError(kErrNoConnection, "the connection string is empty");
  if (IsPostgresUri(trimmed)) {
    parsed.provider_ = "PostgreSQL";
    parsed.values_["provider"] = parsed.provider_;
    parsed.values_["uri"] = std::string(trimmed);
    return parsed;
  }

  size_t i = 0;
  while (i < text.size()) {
    size_t equals = text.find_first_of("=;", i);
    if (equals == std::string_view::npos || text[equals] == ';') {
      std::string_view segment = Trim(
          text.substr(i, equals == std::string_view::npos ? std::string_view::npos : equals - i));
      if (!segment.empty()) Malformed(text, "'" + std::string(segment) + "' has no '='");
      i = equals == std::string_view::npos ? text.size() : equals + 1;
      continue;
    }
    std::string key = LowerAscii(Trim(text.substr(i, equals - i)));
    if (key.empty()) Malformed(text, "a value has no key");
    size_t j = equals + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    std::string value;
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      char quote = text[j++];
      bool closed = false;
      while (j < text.size()) {
        if (text[j] == quote) {
          if (j + 1 < text.size() && text[j + 1] == quote) {
            value += quote;
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        value += text[j++];
      }
      if (!closed) Malformed(text, "the value of '" + key + "' has no closing quote");
      size_t end = text.find(';', j);
      if (!Trim(text.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j))
               .empty())
        Malformed(text, "text follows the quoted value of '" + key + "'");
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else {
      size_t end = text.find(';', j);
      value = std::string(
          Trim(text.substr(j, end == std::string_view::npos ? std::string_view::npos : end - j)));
      i = end == std::string_view::npos ? text.size() : end + 1;
    }
    parsed.values_[key] = value;
  }

  auto provider = parsed.Get("provider");
  if (!provider || provider->empty()) Malformed(text, "no Provider is named");
  parsed.provider_ = *provider;
  return parsed;
}

bool IsPostgresUri(std::string_view text) {
  std::string_view trimmed = Trim(text);
  return StartsWithIgnoreCase(trimmed, "postgresql://") ||
         StartsWithIgnoreCase(trimmed, "postgres://");
}

std::string ConnectionString::redacted_text() const { return RedactPassword(text_); }

std::string RedactPassword(std::string_view text) {
  std::string out;
  bool uri = IsPostgresUri(text);
  std::string_view stops = uri ? "&#" : ";";
  size_t i = 0;
  if (uri) {
    // scheme://user:password@host...
    size_t scheme_end = text.find("://");
    size_t authority_end = text.find_first_of("/?#", scheme_end + 3);
    if (authority_end == std::string_view::npos) authority_end = text.size();
    size_t at = text.rfind('@', authority_end);
    size_t colon = text.find(':', scheme_end + 3);
    if (at != std::string_view::npos && at > scheme_end && colon < at) {
      out.append(text.substr(0, colon + 1)).append("***");
      i = at;
    }
  }
  while (i < text.size()) {
    // A key starts the text or follows a separator; "password" and "pwd"
    // are found whole, in any case.
    bool key_start = i == 0 || !IsKeyByte(text[i - 1]);
    size_t key_length = 0;
    if (key_start) {
      if (StartsWithIgnoreCase(text.substr(i), "password")) key_length = 8;
      else if (StartsWithIgnoreCase(text.substr(i), "pwd")) key_length = 3;
    }
    if (key_length > 0 && (i + key_length >= text.size() || !IsKeyByte(text[i + key_length]))) {
      size_t j = i + key_length;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == '=') {
        ++j;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
        out.append(text.substr(i, j - i)).append("***");
        // A URI's query parameter inside a key=value string (uri="...?password=x")
        // ends at the URI's separators or its closing quote.
        bool in_query = i > 0 && (text[i - 1] == '?' || text[i - 1] == '&');
        i = ValueEnd(text, j, in_query ? std::string_view("&#;\"'") : stops);
        continue;
      }
    }
    out += text[i++];
  }
  return RedactUserinfo(out);
}

bool ReadOnlyMode(const ConnectionString& parts) {
  std::optional<std::string> mode = parts.Get("mode");
  if (!mode) return false;
  std::string folded;
  for (char c : LowerAscii(*mode))
    if (c != ' ' && c != '\t') folded += c;
  if (folded == "read") return true;
  if (folded == "readwrite") return false;
  RaiseError(kErrAdoArguments, "the connection string's Mode is '" + *mode +
                                   "': it takes Read or ReadWrite");
}

std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  auto it = values_.find(LowerAscii(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tabrix::adodb
