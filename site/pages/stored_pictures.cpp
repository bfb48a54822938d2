#include "site/pages/stored_pictures.h"

#include <memory>

#include "host/adodb/field.h"
#include "host/adodb/recordset.h"
#include "host/sql/legacy_names.h"
#include "host/variant_ops.h"
#include "pages/list_page_parts.h"
#include "site/history/history_log.h"
#include "site/pages/picture_kind.h"

namespace tabrix::site {

namespace {

std::string TableSql(const Tabrix1& page) {
  return sql::BracketedName(ConcatText(page.CurrentTable));
}

// Field `name` as the bytes it holds. A bytea is bytes already; SQLite
// keeps text and numbers in a BLOB column too, measures text in letters and
// hands both back as what they are, so there the value is read as a BLOB.
std::string BytesSql(const Tabrix1& page, const std::string& name) {
  std::string column = sql::LegacyName(name);
  if (history::IsPostgres(ConcatText(page.Setting("set_dns")))) return column;
  return "CAST(" + column + " AS BLOB)";
}

// The size in bytes of field `name`, read without reading the value where
// the engine can: SQLite measures a BLOB from its header, but text or a
// number only once cast to bytes.
std::string LengthSql(const Tabrix1& page, const std::string& name) {
  std::string column = sql::LegacyName(name);
  if (history::IsPostgres(ConcatText(page.Setting("set_dns")))) return "length(" + column + ")";
  return "case when typeof(" + column + ")='blob' then length(" + column +
         ") else length(CAST(" + column + " AS BLOB)) end";
}

// `what` of a value whose size is `length`, only while the value is
// within the bound: a value past it is never read.
std::string WithinBoundSql(const std::string& length, const std::string& what) {
  return "case when " + length + " <= " + std::to_string(kMaxPictureBytes) + " then " + what +
         " end";
}

// The bytes of a value read back: bytea and BLOB come as Binary; a loosely
// typed column may hand back text.
std::string BytesOf(const Variant& value) {
  if (value.type() == VarType::Binary) {
    const Bytes& bytes = value.binary();
    return std::string(bytes.begin(), bytes.end());
  }
  return value.IsString() ? value.string() : std::string();
}

// The value whose size is column `size_at` of `rs`'s row and whose bytes
// (all or the first) are column `bytes_at`.
StoredValue ValueAt(adodb::Recordset& rs, long size_at, long bytes_at) {
  StoredValue value;
  Variant size = rs.Value(Variant(size_at));
  value.null = size.IsNull();
  if (!value.null) value.bytes = ToLong(size);
  if (!value.null && !value.too_large()) value.data = BytesOf(rs.Value(Variant(bytes_at)));
  return value;
}

}  // namespace

bool IsLongBinaryField(const Tabrix1& page, long number) {
  Variant type = list_page::FieldType(page, number);
  return IsNumeric(type) && ToLong(type) == adodb::kLongVarBinary;
}

std::vector<PictureField> ShownPictureFields(Tabrix1& page) {
  using namespace list_page;
  std::vector<PictureField> fields;
  long total = FieldTotal(page);
  long line = 0;
  for (long i = 1; i <= total; ++i) {
    Variant name = FieldName(page, i);
    if (!Granted(page.YetkiKontrolField(page.CurrentTable, name, Variant("V")))) continue;
    if (IsLongBinaryField(page, i))
      fields.push_back({i, line, ConcatText(name), ConcatText(FieldCaptionOf(page, i))});
    ++line;
  }
  return fields;
}

std::int64_t RowsAt(Tabrix1& page, const std::string& condition) {
  std::shared_ptr<adodb::Recordset> rs = page.NewRecordset();
  page.OpenRecordset(*rs,
                     "select count(*) from (select 1 as one from " + TableSql(page) + " where " +
                         condition + " limit 2) as found",
                     adodb::kForwardOnly, adodb::kReadOnly);
  std::int64_t rows = rs->Eof() ? 0 : ToLong(rs->Value(Variant(0L)));
  rs->Close();
  return rows;
}

StoredValue ReadStoredValue(Tabrix1& page, const std::string& name, const std::string& condition) {
  std::string column = BytesSql(page, name);
  std::string length = LengthSql(page, name);
  std::shared_ptr<adodb::Recordset> rs = page.NewRecordset();
  page.OpenRecordset(*rs,
                     "select " + WithinBoundSql(length, column) + ", " + length + " from " +
                         TableSql(page) + " where " + condition + " limit 1",
                     adodb::kForwardOnly, adodb::kReadOnly);
  StoredValue value;
  if (!rs->Eof()) value = ValueAt(*rs, 1, 0);
  rs->Close();
  return value;
}

std::vector<StoredValue> ReadValueHeads(Tabrix1& page, const std::vector<PictureField>& fields,
                                        const std::string& condition) {
  if (fields.empty()) return {};
  std::string columns;
  for (const PictureField& field : fields) {
    // The first bytes are read only of a value within the bound: taking
    // them may read the whole value.
    std::string column = BytesSql(page, field.name);
    std::string length = LengthSql(page, field.name);
    columns += (columns.empty() ? "" : ", ") + length + ", " +
               WithinBoundSql(length, "substr(" + column + ", 1, " +
                                          std::to_string(kPictureMagicBytes) + ")");
  }
  std::shared_ptr<adodb::Recordset> rs = page.NewRecordset();
  page.OpenRecordset(*rs,
                     "select " + columns + " from " + TableSql(page) + " where " + condition +
                         " limit 1",
                     adodb::kForwardOnly, adodb::kReadOnly);
  std::vector<StoredValue> values;
  if (!rs->Eof()) {
    for (long i = 0; i < static_cast<long>(fields.size()); ++i)
      values.push_back(ValueAt(*rs, 2 * i, 2 * i + 1));
  }
  rs->Close();
  return values;
}

}  // namespace tabrix::site
