#!/usr/bin/env bash
# Checks that includes point down the layers (run by ctest as
# "layering.IncludesPointDown"; also by hand: scripts/check-layers.sh).
#
#   foundation, bottom to top:
#     errors < values < components < {interfaces, data_access, enums}
#            < {schema, framework} < suite
#   a folder includes only its own headers and those of lower layers;
#   a deliverable (contract_query, contract_mts, general, general_mts,
#   utility, contract_sil) includes only foundation/ and itself: other
#   deliverables are reached through GetComponent and calls by name.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A rank=([errors]=0 [values]=1 [components]=2 [interfaces]=3 [data_access]=3
  [enums]=3 [schema]=4 [framework]=4 [suite]=5)
deliverables=(contract_query contract_mts general general_mts utility contract_sil)
status=0

complain() {
  echo "$1: includes $2 ($3)"
  status=1
}

for layer in "${!rank[@]}"; do
  [ -d "foundation/$layer" ] || continue
  while IFS=: read -r file _ include; do
    target=$(sed -E 's#.*"foundation/([a-z_]+)/.*#\1#' <<<"$include")
    [ "$target" = "$layer" ] && continue
    if [ -z "${rank[$target]+x}" ] || [ "${rank[$target]}" -ge "${rank[$layer]}" ]; then
      complain "$file" "foundation/$target" "not below foundation/$layer"
    fi
  done < <(grep -rn '#include "foundation/' "foundation/$layer" --include='*.h' --include='*.cpp')
  if grep -rnE '#include "(app|contract_query|contract_mts|general|general_mts|utility|contract_sil)/' \
      "foundation/$layer" --include='*.h' --include='*.cpp'; then
    complain "foundation/$layer" "a deliverable or the program" "the foundation is below them"
  fi
done

for deliverable in "${deliverables[@]}"; do
  [ -d "$deliverable" ] || continue
  while IFS=: read -r file _ include; do
    target=$(sed -E 's#.*"([a-z_]+)/.*#\1#' <<<"$include")
    [ "$target" = "$deliverable" ] || [ "$target" = foundation ] && continue
    complain "$file" "$target/" "another deliverable: use GetComponent"
  done < <(grep -rnE '#include "[a-z_]+/' "$deliverable" --include='*.h' --include='*.cpp')
done

[ $status = 0 ] && echo "includes point down"
exit $status
