# Shared by the checks that make a bare Debian 12 (debootstrap's minbase of bookworm) from this
# machine's own Debian mirror and run something inside as a newcomer's machine would. Sourced;
# needs root. After chroot_make ROOT and chroot_mount ROOT, `chroot_inside COMMAND...` runs as
# root's login shell would (no display, no locale, no runtime folder); chroot_cleanup (set as the
# EXIT trap) ends whatever still runs inside, unmounts, and removes ROOT unless KIVMAR_CHROOT_KEEP
# is set. KIVMAR_DEBOOTSTRAP_TARBALL names a tarball of debootstrap's downloads, made on the first
# run and unpacked on the next ones.

chroot_root=
chroot_mounted=()

# The mirror this machine's apt uses for a suite (one-line or deb822 sources).
chroot_mirror_of() {
  local suite=$1 f
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v s="$suite" '$1 == "deb" { u = ""; for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { if (u == "") u = $i; else if ($i == s) { print u; exit } } }'
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      awk -v s="$suite" 'BEGIN { RS = ""; FS = "\n" }
        { uri = ""; hit = 0
          for (i = 1; i <= NF; i++) {
            if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uri = u[1] }
            if ($i ~ /^Suites:/) { n = split($i, w, /[ \t]+/); for (j = 2; j <= n; j++) if (w[j] == s) hit = 1 }
          }
          if (hit && uri != "") { print uri; exit } }' "$f"
    done
  } | head -n 1
}

# debootstrap's minbase of bookworm in ROOT (a new path), with the packages named by INCLUDE
# (comma-separated, may be empty), apt pointed at the same mirror, and services kept down.
chroot_make() {
  local root=$1 include=${2:-} log=$1.debootstrap.log
  local mirror security tarball options
  mirror=$(chroot_mirror_of bookworm)
  security=$(chroot_mirror_of bookworm-security)
  [ -n "$mirror" ] || { echo "no bookworm mirror in /etc/apt/sources.list or /etc/apt/sources.list.d" >&2; return 1; }
  [ ! -e "$root" ] || { echo "$root exists: give the check a new folder" >&2; return 1; }
  command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
  chroot_root=$root
  options=(--variant=minbase)
  [ -z "$include" ] || options+=(--include="$include")
  tarball=${KIVMAR_DEBOOTSTRAP_TARBALL:-}
  if [ -n "$tarball" ] && [ ! -s "$tarball" ]; then
    debootstrap "${options[@]}" --make-tarball="$tarball" bookworm "$root.tarball" "$mirror" >"$log" 2>&1 ||
      { tail -n 20 "$log" >&2; rm -rf "$root.tarball"; return 1; }
    rm -rf "$root.tarball"
  fi
  [ -z "$tarball" ] || options+=(--unpack-tarball="$(realpath "$tarball")")
  echo "debootstrap --variant=minbase bookworm from $mirror"
  debootstrap "${options[@]}" bookworm "$root" "$mirror" >"$log" 2>&1 || { tail -n 20 "$log" >&2; return 1; }
  rm -f "$log"
  {
    echo "deb $mirror bookworm main"
    echo "deb $mirror bookworm-updates main"
    [ -z "$security" ] || echo "deb $security bookworm-security main"
  } >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The authorities this machine itself adds (a site's proxy, say) are the bare machine's too:
  # without them no download by TLS (npm's) gets through where this machine's does.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null && [ -x "$root/usr/sbin/update-ca-certificates" ]; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    chroot "$root" update-ca-certificates >/dev/null 2>&1 || true
  fi
  # Services that packages would start (PostgreSQL's cluster) stay down in the chroot.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
}

chroot_mount_one() {
  local target=${*: -1}
  [ -e "$target" ] || mkdir -p "$target"
  mount "$@"
  chroot_mounted+=("$target")
}

# /proc, /sys and a /dev of its own: the few device files, a pseudo-terminal instance and shared
# memory (never the machine's own /dev, so nothing done inside reaches it).
chroot_mount() {
  local root=$1 node
  chroot_mount_one -t proc proc "$root/proc"
  chroot_mount_one -t sysfs sysfs "$root/sys"
  chroot_mount_one -t tmpfs -o mode=755,nosuid dev "$root/dev"
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    chroot_mount_one --bind "/dev/$node" "$root/dev/$node"
  done
  chroot_mount_one -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  chroot_mount_one -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  ln -s /proc/self/fd "$root/dev/fd"
}

chroot_inside() {
  chroot "$chroot_root" /usr/bin/env -i HOME=/root TERM=dumb LOGNAME=root USER=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

chroot_cleanup() {
  [ -n "$chroot_root" ] || return 0
  # Whatever still runs inside (a server, the window) ends before its folders are unmounted.
  local link pid i
  for link in /proc/[0-9]*/root; do
    [ "$(readlink "$link" 2>/dev/null)" = "$chroot_root" ] || continue
    pid=${link#/proc/}
    pid=${pid%/root}
    kill -KILL "$pid" 2>/dev/null || true
  done
  sleep 1
  for ((i = ${#chroot_mounted[@]} - 1; i >= 0; i--)); do umount -l "${chroot_mounted[i]}" 2>/dev/null || true; done
  if [ -z "${KIVMAR_CHROOT_KEEP:-}" ]; then rm -rf --one-file-system "$chroot_root"; fi
}
