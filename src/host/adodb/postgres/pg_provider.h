// The PostgreSQL provider:
//   "Provider=PostgreSQL;Host=..;Port=..;Database=..;User ID=..;Password=.."
// or a "postgresql://user:password@host:port/database?..." URI, read by
// PgParamsFor (pg_params.h); each connection is opened and set up by
// OpenPgSession (pg_session.h), waiting at most ConnectTimeout() (unless
// the string gives its own) and with the statement timeout of
// adodb::StatementTimeout().
#pragma once

#include "host/adodb/backend.h"

namespace tabrix::adodb::postgres {

class PostgresProvider : public Provider {
 public:
  std::string_view Name() const override { return "PostgreSQL"; }
  // Raises 3001 for a string PgParamsFor refuses (no Database, an unknown
  // key); kErrProvider (kConnection) with libpq's message and where it
  // tried to go, never the password, when the server cannot be reached or
  // refuses the login or the TLS the string asks for.
  std::unique_ptr<ConnectionBackend> Connect(const ConnectionString& parts) const override;
};

}  // namespace tabrix::adodb::postgres
