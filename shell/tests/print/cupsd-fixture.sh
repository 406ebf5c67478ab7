#!/usr/bin/env bash
# Starts or stops a private cupsd for the print tests. Everything it needs
# (configuration, socket, spool, logs, cups-pdf output) lives in one folder so
# the machine's own CUPS is never touched.
#   cupsd-fixture.sh start DIR [QUEUE]   QUEUE: a cups-pdf queue to create
#   cupsd-fixture.sh stop DIR
# Clients reach it with CUPS_SERVER=DIR/cups.sock; cups-pdf writes to DIR/out.
# cups-pdf only reads /etc/cups/cups-pdf.conf, so cupsd runs in a mount
# namespace of its own where that one file is ours.
set -euo pipefail
action="$1"
dir="$2"
queue="${3:-}"

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    local pid
    pid="$(cat "$dir/cupsd.pid")"
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
}

if [ "$action" = stop ]; then
  stop
  rm -rf "$dir"
  exit 0
fi

stop
rm -rf "$dir"
mkdir -p "$dir"/{spool,cache,state,tmp,log,out,ppd}
# Filters run as lp; they need to reach the spool and temp folders.
chmod 755 "$dir"
chmod 777 "$dir/tmp" "$dir/out"
cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Sandboxing relaxed
CONF
cat >"$dir/cups-pdf.conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Grp root
Log $dir/log
Spool $dir/pdf-spool
CONF
chmod 644 "$dir"/*.conf

unshare --mount --propagation private sh -c \
  'mount --bind "$1/cups-pdf.conf" /etc/cups/cups-pdf.conf && exec /usr/sbin/cupsd -f -c "$1/cupsd.conf" -s "$1/cups-files.conf"' \
  sh "$dir" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 200); do
  [ -S "$dir/cups.sock" ] && lpstat -r >/dev/null 2>&1 && break
  sleep 0.05
done
if ! lpstat -r >/dev/null 2>&1; then
  echo "cupsd did not start:" >&2
  cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
  exit 1
fi
if [ -n "$queue" ]; then
  lpadmin -p "$queue" -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -E
fi
