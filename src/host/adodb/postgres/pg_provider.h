// The PostgreSQL provider:
//   "Provider=PostgreSQL;Host=..;Port=..;Database=..;User ID=..;Password=.."
// or a "postgresql://user:password@host:port/database?..." URI.
//
// Host may be a unix socket folder ("/var/run/postgresql"). "Database" is
// required in the key-value form ("Initial Catalog" and "DBName" are taken
// too; "User", "UID" and "Username" for the user, "Pwd" for the password).
// Each new connection waits at most ConnectTimeout() to open (a URI's own
// connect_timeout wins) and starts with the session settings the provider
// reads by: UTF-8, ISO dates, money in the C locale, standard conforming
// strings and the statement timeout of adodb::StatementTimeout().
#pragma once

#include "host/adodb/backend.h"

namespace tabrix::adodb::postgres {

class PostgresProvider : public Provider {
 public:
  std::string_view Name() const override { return "PostgreSQL"; }
  // Raises 3001 without a Database; kErrProvider (kConnection) with
  // libpq's message and the connection string, its password hidden, when
  // the server cannot be reached or refuses the login.
  std::unique_ptr<ConnectionBackend> Connect(const ConnectionString& parts) const override;
};

}  // namespace tabrix::adodb::postgres
