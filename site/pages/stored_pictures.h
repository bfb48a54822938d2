// Binary values stored in the current table's long binary fields: which of
// those fields the record page shows, how many rows an address finds, and
// the reads of a value's size and leading bytes or of the value itself.
// Every read is bounded in the SQL, so no value larger than
// kMaxPictureBytes reaches the server's memory as a result. (SQLite itself
// reads a value held as text or a number in such a column to measure it;
// a BLOB it measures from its header.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "component/tabrix1.h"

namespace tabrix::site {

// The largest value the site serves.
inline constexpr std::int64_t kMaxPictureBytes = 16 * 1024 * 1024;

// A long binary field of the current table that the user may view.
struct PictureField {
  long number = 0;  // its number in the field list, 1-based
  long line = 0;    // its line in the record page's table, 0-based
  std::string name;
  std::string caption;
};

// Whether field `number` (1-based) of the current table is long binary.
// The field list must be loaded.
bool IsLongBinaryField(const Tabrix1& page, long number);

// The long binary fields the record page shows to the user, in its order.
std::vector<PictureField> ShownPictureFields(Tabrix1& page);

// How many rows of the current table `condition` finds: 0, 1, or 2 for
// two or more. Raises what the database raises.
std::int64_t RowsAt(Tabrix1& page, const std::string& condition);

// What one row holds in a long binary field.
struct StoredValue {
  bool null = true;        // the field is Null (or no row was found)
  std::int64_t bytes = 0;  // the value's size
  std::string data;        // the value; empty when it passes kMaxPictureBytes
  bool too_large() const { return !null && bytes > kMaxPictureBytes; }
};

// Field `name` of the first row `condition` finds: the whole value up to
// kMaxPictureBytes, only its size above.
StoredValue ReadStoredValue(Tabrix1& page, const std::string& name, const std::string& condition);

// The size and first kPictureMagicBytes bytes of each of `fields` in the
// first row `condition` finds (data holds the bytes), in one query; empty
// when it finds none.
std::vector<StoredValue> ReadValueHeads(Tabrix1& page, const std::vector<PictureField>& fields,
                                        const std::string& condition);

}  // namespace tabrix::site
