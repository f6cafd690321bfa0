// The one list of what `talvo serve` answers by default, and what each
// registered method is to a client of the server.
//
// A method is
//   served    named in the list below: the public operations of the
//             business components and the utility operations a page needs;
//   refused   any other public method: raw status setters, file services,
//             parameter reading, the substitutes' loaders and definitions,
//             the system's own components.  A site opens one by name
//             (callable_policy.h);
//   internal  an operation the components keep for each other (it may take
//             an open connection).  Only its full name opens it;
//   never     it answers credentials: not served whatever a list says.
//
// Anything not named here is refused, so a method added to a component is
// not served until someone adds it to this list on purpose.  `talvo call`
// (the operator's tool on the site's machine) and the C++ API reach every
// method whatever this list says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvo::app {

enum class Exposure { Served, Refused, Internal, Never };

// "served", "refused", "internal", "never": as talvo components shows it.
std::string_view ExposureName(Exposure exposure);

// What `prog_id`.`method` is by default; names compare without case.
// Every method that needs an open connection object (which only another
// component can pass) is listed as internal; a test holds the list to that.
Exposure DefaultExposure(std::string_view prog_id, std::string_view method);

// Arguments that name files or folders of the server: a call over HTTP may
// touch only the site's file store with them (caller_paths.h).
struct PathArguments {
  std::string_view prog_id;
  std::string_view method;
  std::vector<size_t> indexes;  // 0-based; an array argument holds paths
};
// The path arguments of the method, or null.
const PathArguments* PathArgumentsOf(std::string_view prog_id, std::string_view method);

// Methods that read a site parameter named by their first argument: a name
// that holds a secret (secret_names.h) is refused over HTTP.
bool ReadsParameterByName(std::string_view prog_id, std::string_view method);

// Every method named by the list (served and internal), as "ProgId.Method",
// so that a test can hold the list against the registry.
std::vector<std::string> NamedMethods();

}  // namespace talvo::app
