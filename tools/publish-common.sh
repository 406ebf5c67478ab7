# Shared by tools/publish-bundle and tools/publish-release.

key="$root/build/keys/update.key"
notes=""
min_app_version=""
platform=""
positional=()

parse_publish_options() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --key) key="$2"; shift 2 ;;
      --notes) notes="$2"; shift 2 ;;
      --min-app-version) min_app_version="$2"; shift 2 ;;
      --platform) platform="$2"; shift 2 ;;
      *) positional+=("$1"); shift ;;
    esac
  done
  [ -f "$key" ] || { echo "$(basename "$0"): secret key $key missing (configure the build once, or pass --key)" >&2; exit 1; }
}

# A JSON string of $1: backslash, quote and control characters escaped.
json_text() {
  local s="$1"
  s="${s//\\/\\\\}"; s="${s//\"/\\\"}"; s="${s//$'\n'/\\n}"; s="${s//$'\r'/\\r}"; s="${s//$'\t'/\\t}"
  printf '"%s"' "$s"
}

json_text_or_null() {
  if [ -n "$1" ]; then json_text "$1"; else printf 'null'; fi
}

# Replaces $1 with standard input in one rename, so the service never hands
# out half a description.
write_json() {
  cat >"$1.new"
  mv "$1.new" "$1"
}
