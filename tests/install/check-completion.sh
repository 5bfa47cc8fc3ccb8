#!/usr/bin/env bash
# The bash completions as bash runs them: each file loads, registers its program,
# and offers what the program takes at a table of command lines.
#   check-completion.sh SOURCE_DIR
set -uo pipefail
src=$1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/sandbox-root" && touch "$scratch/settings.txt"
cd "$scratch" || exit 1

declare -A files=(
  [tarnwick]=server-configurator/cli/tarnwick.bash-completion
  [pellory]=client-configurator/cli/pellory.bash-completion
  [brisken]=server-agent/brisken.bash-completion
  [dravik]=keychain-tool/dravik.bash-completion
  [vpnd]=vpn-daemon/vpnd.bash-completion
)
for program in "${!files[@]}"; do
  # shellcheck disable=SC1090
  source "$src/${files[$program]}" || fail "${files[$program]} does not load"
  complete -p "$program" >/dev/null 2>&1 || fail "${files[$program]} registers no completion for $program"
done

# offers "LINE" WORD...: completing LINE (its last word, possibly empty, is the one
# completed) offers every WORD. lacks "LINE" WORD...: offers none of them.
complete_line() {
  local line=$1
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local function
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  "$function"
}
offers() {
  local line=$1; shift
  complete_line "$line"
  for word in "$@"; do
    [[ " ${COMPREPLY[*]} " == *" $word "* ]] || fail "'$line' does not offer $word (offers: ${COMPREPLY[*]})"
  done
}
lacks() {
  local line=$1; shift
  complete_line "$line"
  for word in "$@"; do
    [[ " ${COMPREPLY[*]} " == *" $word "* ]] && fail "'$line' offers $word"
  done
}

offers "tarnwick " show set users export --help
offers "tarnwick set --l2tp " on off
offers "pellory " import document profile connect --version
offers "pellory profile --format " mobileconfig nmconnection ps1 text sswan
offers "pellory profile --service " ikev2 l2tp xauth pptp
offers "pellory profile -" --format --user --service --output
lacks "pellory import -" --format --user
offers "pellory import set" settings.txt
offers "brisken " status connections check-address --system-root --version
offers "brisken --system-root sand" sandbox-root
offers "brisken status " --system-root
lacks "brisken status " connections check-address
offers "dravik " -passwordstdin -getpassword -delkey -path --version
offers "dravik -getpassword " 1
offers "dravik -path set" settings.txt
lacks "dravik -password " 1 -path
offers "vpnd " --stop --status --routes --version
offers "vpnd --system-root sand" sandbox-root
offers "vpnd --link-up " L2TP PPTP IKEv2 IPsec

[ "$failures" -eq 0 ] || exit 1
echo "every program's completion loads and offers its commands and options"
