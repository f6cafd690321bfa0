// The PostgreSQL backend: sessions on a server through libpq.
#pragma once

namespace talvo::db {

// Makes PostgreSQL connection texts openable (see RegisterBackend).
void RegisterPostgresBackend();

}  // namespace talvo::db
