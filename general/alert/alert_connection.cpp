#include "general/alert/alert_connection.h"

#include "foundation/data_access/lib_data_access.h"

namespace talvo::general {

AlertConnection::AlertConnection(const db::ConnectionPtr& given)
    : connection_(given ? given : GetTalvoConnection()), own_(!given) {}

AlertConnection::~AlertConnection() {
  try {
    Close();
  } catch (...) {
    // Closing on a failure path: the failure being handled is the one to
    // report.
  }
}

void AlertConnection::Close() {
  if (own_ && connection_) CloseConnection(connection_);
}

StatementGroup::StatementGroup(const db::ConnectionPtr& connection) : connection_(connection) {
  if (!connection_->enlisted()) {
    connection_->BeginTrans();
    open_ = true;
  }
}

StatementGroup::~StatementGroup() {
  if (!open_) return;
  try {
    connection_->RollbackTrans();
  } catch (...) {
    // The statement that failed is the failure to report.
  }
}

void StatementGroup::Commit() {
  if (!open_) return;
  open_ = false;
  connection_->CommitTrans();
}

}  // namespace talvo::general
