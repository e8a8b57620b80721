#!/usr/bin/env bash
# The line view under load: a million-entry SQLite archive (line_view_bench --keep, the archive
# bench's fill; ENTRIES in the environment sets another size), the program
# on a loopback port of its own, wrk (Debian's) with 50 connections on the Линия page over a
# month for DURATION seconds; prints the 95th percentile, the errors and the program's resident
# memory under the load. Loopback only; the program is stopped at the end. ARCHIVE in the
# environment names an archive of one's own instead (a server's URL too), filled as the bench fills
# with ENTRIES entries (line_view_bench --archive), whose last month is asked.
#   bench/line_view_load.sh BUILD_DIR [DURATION]
set -euo pipefail
build=$1
duration=${2:-15}
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
work=$(mktemp -d /tmp/kivmar-line-view-load-XXXXXX)
view_pid=
cleanup() {
  [ -z "$view_pid" ] || { kill "$view_pid" 2>/dev/null || true; wait "$view_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
entries=${ENTRIES:-1000000}
if [ -n "${ARCHIVE:-}" ]; then
  archive=$ARCHIVE
  month=$(python3 -c 'import datetime, sys; n = -(-int(sys.argv[1]) // 12000); d = datetime.date(2026, 1, 1)
print("since=%s&until=%s" % (d + datetime.timedelta(max(0, n - 30)), d + datetime.timedelta(n - 1)))' "$entries")
else
  "$build/bench/line_view_bench" --keep "$work" --entries "$entries" >"$work/kept"
  archive=$(sed -n 1p "$work/kept")
  month=$(sed -n 2p "$work/kept")
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env HOME="$work" QT_QPA_PLATFORM=offscreen "$build/kivmar-line-view" --listen "127.0.0.1:$port" \
  --archive "$archive" 2>"$work/view.err" &
view_pid=$!
for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/static/line-view.css" && break; sleep 0.1; done
url="http://127.0.0.1:$port/?$month"
curl -s -o /dev/null -w "one request alone: %{time_total} s, status %{http_code}\n" "$url"
cat > "$work/report.lua" <<'LUA'
done = function(summary, latency, requests)
  io.write(string.format("requests %d, p50 %.1f ms, p95 %.1f ms, p99 %.1f ms, max %.1f ms\n", summary.requests,
    latency:percentile(50) / 1000, latency:percentile(95) / 1000, latency:percentile(99) / 1000, latency.max / 1000))
  local e = summary.errors
  io.write(string.format("errors: connect %d, read %d, write %d, timeout %d, status %d\n", e.connect, e.read,
    e.write, e.timeout, e.status))
end
LUA
rss_max=0
( while kill -0 "$view_pid" 2>/dev/null; do
    grep VmRSS "/proc/$view_pid/status" | awk '{print $2}'; sleep 0.5
  done > "$work/rss" ) &
sampler=$!
wrk -t4 -c50 -d"${duration}s" --timeout 10s -s "$work/report.lua" "$url" | tail -n 2
kill "$sampler" 2>/dev/null || true
rss_max=$(sort -n "$work/rss" | tail -n 1)
echo "resident memory under load: $((rss_max / 1024)) MiB (VmHWM $(awk '/VmHWM/ {print int($2/1024)}' "/proc/$view_pid/status") MiB)"
