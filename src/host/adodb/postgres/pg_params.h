// Where a PostgreSQL connection goes: the one reading of an address into
// libpq's connection parameters, used by everything in the program that
// reaches PostgreSQL (the provider, the site's session store and login
// throttle, the demo loader), so that all of them reach the same server the
// same way.
//
// Three forms are read:
//   "Provider=PostgreSQL;Host=..;Port=..;Database=..;User ID=..;Password=..;
//    SSL Mode=.."  (connection_string.h). Keys match ignoring letter case,
//    blanks and underscores ("SSL Mode" = "SslMode" = "sslmode"); each
//    libpq parameter has a few names (kPgKeys in pg_params.cpp): Host,
//    Server, Data Source; Port; Database, Initial Catalog, DBName; User ID,
//    User, UID, Username; Password, Pwd; SSL Mode (disable, allow, prefer,
//    require, verify-ca, verify-full, any letter case, "VerifyFull" too);
//    SSL Root Cert, SSL Cert, SSL Key; Timeout, Connect Timeout (seconds);
//    Application Name. Database is required. Mode is left to the caller
//    (ReadOnlyMode). Any other key is refused.
//  "postgresql://user:password@host:port/database?sslmode=.." and libpq
//    keyword strings ("host=/tmp dbname=shop"), read by libpq itself: what
//    libpq does not know is refused.
// No value is ever read as a connection string of its own (a Database of
// "host=elsewhere" is a database name).
//
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/adodb/connection_string.h"

namespace tabrix::adodb::postgres {

// libpq connection parameters (keyword, value), each keyword at most once.
using PgParams = std::vector<std::pair<std::string, std::string>>;

// The parameters of a parsed connection string (its provider must be
// PostgreSQL; a URI is under "uri"). Raises 3001 saying what is wrong
// (an unknown key, a key given twice under two names, no Database, an SSL
// Mode libpq does not have, a URI libpq cannot read); the message names
// keys, never the connection string or its password.
PgParams PgParamsFor(const ConnectionString &parts);
// The same for any of the three forms as text. Raises 3001 as above, and
// when the text names another provider.
PgParams PgParamsFor(std::string_view text);

// The value of `keyword` in `params`, or "" when absent.
std::string ParamValue(const PgParams &params, std::string_view keyword);
// Where `params` lead, for messages: "host=.. port=.. dbname=.. user=..
// sslmode=.." as given, never the password.
std::string DescribeTarget(const PgParams &params);

}  // namespace tabrix::adodb::postgres
