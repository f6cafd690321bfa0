// Merex.Log: the error log.  Each WriteEntry is one JSON line (time, source,
// number, message) in the log file named by the configuration's
// <log file="..."/>, or on standard error when none is named or the
// configuration cannot be read (a failure being logged must still be seen).
#pragma once

#include "foundation/components/component.h"

namespace talvo::framework {

class Log : public Component {
 public:
  const MethodTable& Methods() const override;
  void WriteEntry(const std::string& source, const std::string& message, const Variant& number,
                  const Variant& extra);
};

// Off: entries written while there is no configuration file at all are
// dropped instead of going to standard error.  For a program that reports
// that one cause itself (talvo call), where every failure would otherwise
// repeat it in the terms of the component that met it first.
void LogToStandardErrorWithoutConfiguration(bool on);

}  // namespace talvo::framework
