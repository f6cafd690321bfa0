// The connection a method of TalvoGeneral.Alert works on, and the database
// transaction that keeps its statements together outside a host
// transaction.
#pragma once

#include "foundation/data_access/connection.h"

namespace talvo::general {

// The caller's connection when one is passed, otherwise one of its own,
// closed when this object goes (only the one it opened).
class AlertConnection {
 public:
  explicit AlertConnection(const db::ConnectionPtr& given = nullptr);
  ~AlertConnection();
  AlertConnection(const AlertConnection&) = delete;
  AlertConnection& operator=(const AlertConnection&) = delete;

  const db::ConnectionPtr& get() const { return connection_; }
  db::Connection* operator->() const { return connection_.get(); }
  // Closes the connection now when it is this object's own.
  void Close();

 private:
  db::ConnectionPtr connection_;
  bool own_;
};

// Several statements that must stand or fall together.  Inside a host
// transaction the connection is enlisted and the host's transaction
// already keeps them together: nothing is begun.  Outside one a database
// transaction is begun on the connection, committed by Commit() and rolled
// back when the object goes without it.
class StatementGroup {
 public:
  explicit StatementGroup(const db::ConnectionPtr& connection);
  ~StatementGroup();
  StatementGroup(const StatementGroup&) = delete;
  StatementGroup& operator=(const StatementGroup&) = delete;

  void Commit();

 private:
  db::ConnectionPtr connection_;
  bool open_ = false;
};

}  // namespace talvo::general
