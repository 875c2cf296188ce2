# Sourced by scripts (POSIX sh or bash): a Debian source package, fetched
# without touching the machine's apt configuration or package lists.
#
# apt_source PACKAGE TARGET
#   Unpacks Debian's source package PACKAGE, with Debian's patches applied,
#   as the folder TARGET (which must not exist yet; its parent must). The
#   deb-src entries are the machine's own Debian "deb" entries, so the source
#   comes from the archive the binaries came from. They go into a temporary
#   sources list that only this fetch sees (Dir::Etc::SourceList/SourceParts),
#   with its own package lists and cache, so /etc/apt and /var/lib/apt stay
#   as they were, and no root is needed. Everything temporary is removed
#   again, also when the fetch fails or is interrupted. TARGET appears
#   complete or not at all. Needs apt-get and dpkg-dev.
# apt_etc_state
#   Prints what /etc/apt holds (names, types, modes, link targets, the
#   files' checksums), to compare before and after a step.

apt_etc_state() {
  find /etc/apt -xdev -printf '%p %y %m %l\n' | LC_ALL=C sort
  find /etc/apt -xdev -type f -exec sha256sum {} + | LC_ALL=C sort
}

# The machine's Debian "deb" entries again as "deb-src", one-line entries
# into LIST_FILE and deb822 stanzas into SOURCES_FILE (either may stay empty).
apt_source_entries() {  # LIST_FILE SOURCES_FILE
  _list=/etc/apt/sources.list _parts=/etc/apt/sources.list.d/
  eval "$(apt-config shell _list Dir::Etc::sourcelist/f _parts Dir::Etc::sourceparts/d)"
  for _f in "$_list" "$_parts"*.list; do
    [ -f "$_f" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]].*debian.*\)$/deb-src\1/p' "$_f"
  done >"$1"
  for _f in "$_parts"*.sources; do
    [ -f "$_f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*[[:space:]]deb([[:space:]]|$)/ && /(^|\n)URIs:[^\n]*debian/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$_f"
  done >"$2"
}

apt_source() {  # PACKAGE TARGET
  (
    package=$1 target=$2
    if [ -e "$target" ]; then
      echo "apt_source: $target exists already" >&2
      exit 1
    fi
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/apt-source.XXXXXX") || exit 1
    work=$(mktemp -d "$target.fetch.XXXXXX") || { rm -rf "$tmp"; exit 1; }
    trap 'rm -rf "$tmp" "$work"' EXIT
    trap 'exit 1' HUP INT TERM
    mkdir -p "$tmp/sources.d" "$tmp/lists/partial" "$tmp/cache/archives/partial" || exit 1
    apt_source_entries "$tmp/sources.d/deb-src.list" "$tmp/sources.d/deb-src.sources"
    if [ ! -s "$tmp/sources.d/deb-src.list" ] && [ ! -s "$tmp/sources.d/deb-src.sources" ]; then
      echo "apt_source: no Debian entry in the machine's apt sources" >&2
      exit 1
    fi
    # Downloads as the caller, into folders the caller owns.
    chmod 755 "$tmp" "$work"
    set -- -o Dir::Etc::SourceList="$tmp/none.list" -o Dir::Etc::SourceParts="$tmp/sources.d" \
           -o Dir::State::Lists="$tmp/lists" -o Dir::Cache="$tmp/cache" \
           -o APT::Sandbox::User="$(id -un)"
    apt-get "$@" -qq update >"$tmp/update.log" 2>&1 ||
      { cat "$tmp/update.log" >&2; echo "apt_source: apt-get update failed" >&2; exit 1; }
    (cd "$work" && apt-get "$@" -qq source --only-source "$package") ||
      { echo "apt_source: apt-get source $package failed" >&2; exit 1; }
    unpacked=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    if [ -z "$unpacked" ]; then
      echo "apt_source: apt-get source $package left no folder" >&2
      exit 1
    fi
    mv "$unpacked" "$target"
  )
}
