// Reading a PostgreSQL address into libpq's parameters: the site's
// key-value form under every spelling of its keys, a postgresql:// URI with
// query parameters and a libpq keyword string give the same parameters;
// what cannot be read is refused saying why, and never with the password.
// No server is needed.
#include "host/adodb/postgres/pg_params.h"

#include <gtest/gtest.h>

#include <map>

#include "recordset_helpers.h"

namespace tabrix::adodb::postgres {
namespace {

using testing::Raised;
using Params = std::map<std::string, std::string>;

Params AsMap(const PgParams &params) {
  Params map;
  for (const auto &[key, value] : params) {
    EXPECT_EQ(map.count(key), 0u) << key << " twice";
    map[key] = value;
  }
  return map;
}

TEST(PgParams, EachFormAndSpellingGivesLibpqItsParameters) {
  const Params shop = {{"host", "db.example"}, {"port", "5433"},   {"dbname", "shop"},
                       {"user", "web"},        {"password", "pw"}, {"sslmode", "require"}};
  struct {
    const char *id;
    const char *text;
    Params expected;
  } cases[] = {
      {"keys-1",
       "Provider=PostgreSQL;Host=db.example;Port=5433;Database=shop;User "
       "ID=web;"
       "Password=pw;SSL Mode=require",
       shop},
      {"keys-2.case",
       "provider=postgresql;HOST=db.example;port=5433;DATABASE=shop;user "
       "id=web;"
       "PASSWORD=pw;ssl mode=REQUIRE",
       shop},
      {"keys-3.other-names",
       "Provider=PostgreSQL;Server=db.example;Port=5433;"
       "Initial Catalog=shop;UID=web;Pwd=pw;SslMode=Require",
       shop},
      {"keys-4.libpq-names",
       "Provider=PostgreSQL;host=db.example;port=5433;dbname=shop;"
       "user=web;password=pw;sslmode=require",
       shop},
      {"keys-5.more",
       "Provider=PostgreSQL;Data Source=/run/pg;DBName=shop;Username=web;"
       "SSL_Mode=VerifyFull;SSL Root Cert=/etc/ca.pem;Timeout=7;"
       "Application Name=shopfront",
       {{"host", "/run/pg"},
        {"dbname", "shop"},
        {"user", "web"},
        {"sslmode", "verify-full"},
        {"sslrootcert", "/etc/ca.pem"},
        {"connect_timeout", "7"},
        {"application_name", "shopfront"}}},
      {"keys-6.verify-ca",
       "Provider=PostgreSQL;Database=shop;SSL Mode=Verify-CA",
       {{"dbname", "shop"}, {"sslmode", "verify-ca"}}},
      // A value is only ever a value: this names a database.
      {"keys-7.no-expansion",
       "Provider=PostgreSQL;Database=\"host=evil dbname=x\"",
       {{"dbname", "host=evil dbname=x"}}},
      {"uri-1", "postgresql://web:pw@db.example:5433/shop?sslmode=require", shop},
      {"uri-2.query",
       "POSTGRES://web:p%40ss@db.example/shop?port=5433&connect_timeout=4"
       "&application_name=x&sslmode=disable",
       {{"host", "db.example"},
        {"port", "5433"},
        {"dbname", "shop"},
        {"user", "web"},
        {"password", "p@ss"},
        {"connect_timeout", "4"},
        {"application_name", "x"},
        {"sslmode", "disable"}}},
      {"uri-3.socket",
       "postgresql:///shop?host=/run/pg",
       {{"host", "/run/pg"}, {"dbname", "shop"}}},
      {"libpq-1",
       "host=db.example port=5433 dbname=shop user=web password=pw "
       "sslmode=require",
       shop},
      {"libpq-2.quoted",
       "dbname=shop password='a;b \\'c'",
       {{"dbname", "shop"}, {"password", "a;b 'c"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(AsMap(PgParamsFor(std::string_view(c.text))), c.expected);
  }
  // The facade's parsed form reads the same.
  EXPECT_EQ(AsMap(PgParamsFor(ConnectionString::Parse(cases[0].text))), shop);
  EXPECT_EQ(AsMap(PgParamsFor(ConnectionString::Parse(cases[7].text))), shop);
}

TEST(PgParams, WhatCannotBeReadIsRefusedSayingWhyWithoutThePassword) {
  struct {
    const char *id;
    const char *text;
    const char *says;
  } cases[] = {
      {"unknown-1", "Provider=PostgreSQL;Database=d;Colour=red;Password=s3cret",
       "the key 'colour' is not known (PostgreSQL takes Provider, Host, Port"},
      {"unknown-2.misspelt-password", "Provider=PostgreSQL;Database=d;Passwrd=s3cret",
       "the key 'passwrd' is not known"},
      {"unknown-3.libpq-only", "Provider=PostgreSQL;Database=d;options=-c x=y;Pwd=s3cret",
       "the key 'options' is not known"},
      {"twice", "Provider=PostgreSQL;Database=d;Password=s3cret;Pwd=s3cret",
       "both give the Password"},
      {"no-database", "Provider=PostgreSQL;Host=h;User ID=u;Password=s3cret",
       "no Database is named"},
      {"sslmode", "Provider=PostgreSQL;Database=d;SSL Mode=always;Password=s3cret",
       "SSL Mode 'always' is none of disable, allow, prefer, require, "
       "verify-ca, verify-full"},
      {"provider", "Provider=SQLite;Data Source=a.db", "not PostgreSQL"},
      {"uri-1.parameter", "postgresql://u:s3cret@h/d?colour=red",
       "invalid URI query parameter: \"colour\""},
      {"uri-2.escape", "postgresql://u:s3cr%ZZet@h/d", "invalid percent-encoded token"},
      {"uri-3.echoed", "postgresql://u:s3cret@[::1/d", "\"]\""},
      {"libpq-1", "host=/tmp hots=x password=s3cret", "invalid connection option \"hots\""},
      {"libpq-2", "host=/tmp password='s3cret", "unterminated quoted string"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    ScriptError error = Raised([&] { PgParamsFor(std::string_view(c.text)); });
    EXPECT_EQ(error.number(), kErrAdoArguments);
    EXPECT_NE(error.description().find(c.says), std::string::npos) << error.description();
    EXPECT_EQ(error.description().find("s3cr"), std::string::npos) << error.description();
  }
}

TEST(PgParams, TheTargetIsDescribedWithoutThePassword) {
  PgParams params =
      PgParamsFor(std::string_view("Provider=PostgreSQL;Host=h;Port=5433;Database=d;User "
                                   "ID=u;Password=s3cret;SSL Mode=require"));
  EXPECT_EQ(DescribeTarget(params), "host=h port=5433 dbname=d user=u sslmode=require");
  EXPECT_EQ(ParamValue(params, "password"), "s3cret");
  EXPECT_EQ(ParamValue(params, "sslrootcert"), "");
}

}  // namespace
}  // namespace tabrix::adodb::postgres
