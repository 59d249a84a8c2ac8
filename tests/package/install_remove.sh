#!/bin/sh
# The Debian package installed by dpkg into a scratch root, its maintainer
# scripts run there: the recipes' files in /etc/kelvane as conffiles, the
# units in place and not enabled, the kelvane user, the run and log
# directories; then removed and purged, leaving nothing of it behind.
# Needs root or fakeroot (dpkg owns files as root); without either it
# cannot decide and says so (exit 77).
#   tests/package/install_remove.sh BUILD-DIR
set -u
if [ "$(id -u)" != 0 ]; then
    command -v fakeroot > /dev/null 2>&1 || { echo "neither root nor fakeroot: not tried"; exit 77; }
    exec fakeroot -- sh "$0" "$@"
fi
build=$1
. "$(dirname "$0")/check.sh"
make_deb "$build"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: > "$root/var/lib/dpkg/status"
: > "$root/var/lib/dpkg/available"
# The scripts run outside the root and are told it (DPKG_ROOT); the root has
# none of the package's dependencies.
dpkg_root() { dpkg --root="$root" --force-script-chrootless --force-depends "$@" > "$work/dpkg.log" 2>&1; }

dpkg_root -i "$deb" || { cat "$work/dpkg.log" >&2; exit 1; }
dpkg-query --admindir="$root/var/lib/dpkg" -L kelvane > "$work/files" || fail "dpkg does not list the package's files"
conffiles=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Conffiles}' kelvane)
for f in door.cfg door32.cfg wwiv.cfg guest.cfg kelvane.conf guest/DOOR32.SYS; do
    [ -s "$root/etc/kelvane/$f" ] || fail "no /etc/kelvane/$f"
    case $conffiles in *"/etc/kelvane/$f "*) ;; *) fail "/etc/kelvane/$f is no conffile: $conffiles" ;; esac
done
case $conffiles in *"/etc/logrotate.d/kelvane "*) ;; *) fail "no logrotate conffile: $conffiles" ;; esac
grep -q '^/var/log/kelvane/\*\.log' "$root/etc/logrotate.d/kelvane" || fail "the rotation is not of /var/log/kelvane"
line1() { head -1 "$root/etc/kelvane/$1" | tr -d '\r'; }
[ "$(line1 door.cfg)" = GAP ] && [ "$(line1 door32.cfg)" = DOOR32 ] && [ "$(line1 wwiv.cfg)" = WWIV ] \
    && [ "$(line1 guest.cfg)" = DOOR32 ] \
    || fail "the configuration files' types: $(line1 door.cfg) $(line1 door32.cfg) $(line1 wwiv.cfg) $(line1 guest.cfg)"
[ "$(sed -n 2p "$root/etc/kelvane/guest.cfg")" = /etc/kelvane/guest ] || fail "guest.cfg reads no guest's drop file"

units=$root/usr/lib/systemd/system
for unit in kelvane.socket kelvane@.service; do
    [ -f "$units/$unit" ] || fail "no unit $unit"
done
[ -e "$root/etc/systemd/system/sockets.target.wants/kelvane.socket" ] && fail "the socket is enabled on installing"
# Every path the service names is in the package.
for path in $(grep -E '^(ExecStart|WorkingDirectory)=' "$units/kelvane@.service" | tr ' =' '\n\n' | grep '^/'); do
    case $path in /var/log/*) continue ;; esac
    [ -e "$root$path" ] || fail "the service names $path, which is not installed"
done
grep -q '^User=kelvane$' "$units/kelvane@.service" || fail "the service does not run as kelvane"

user=$(grep '^kelvane:' "$root/etc/passwd") || fail "no kelvane user: $(cat "$root/etc/passwd" 2>&1)"
uid=$(echo "$user" | cut -d: -f3)
gid=$(grep '^kelvane:' "$root/etc/group" | cut -d: -f3)
[ -n "$gid" ] || fail "no kelvane group"
[ "${uid:-1000}" -lt 1000 ] || fail "kelvane is no system user: $user"
# Owner and group by number: the scratch root's names are not this machine's.
dir_is() {  # PATH MODE OWNER-ID GROUP-ID
    got=$(stat -c '%a %u %g' "$root$1" 2>&1)
    [ "$got" = "$2 $3 $4" ] || fail "$1: $got, not $2 $3 $4"
}
dir_is /run/kelvane 2770 0 "$gid"
dir_is /var/log/kelvane 2770 "$uid" "$gid"
grep -q "^d /run/kelvane 2770 root kelvane" "$root/usr/lib/tmpfiles.d/kelvane.conf" \
    || fail "the run directory is not made at boot"

# The guest entry's files as the service reads them: the configuration and
# the drop file are read, and only the line (no socket here) is refused.
out=$("$root/usr/bin/kelvane" "$root/etc/kelvane/door32.cfg" -d "$root/etc/kelvane/guest" -l telnet:0 \
    -f "$root/etc/kelvane/kelvane.conf" < /dev/null 2>&1)
case "$out" in
*"Unable to open telnet descriptor 0 for COM1"*) ;;
*) fail "the guest entry: $out" ;;
esac
# The settings file sets nothing as shipped, and each of its settings,
# uncommented, is one the door takes (the log made a file of the test's).
grep -q '^[a-z]' "$root/etc/kelvane/kelvane.conf" && fail "the settings file sets something as shipped"
sed -e 's/^#\([a-z-]* = \)/\1/' -e "s|^log = .*|log = $work/door.log|" "$root/etc/kelvane/kelvane.conf" > "$work/all.conf"
[ "$(grep -c '^[a-z-]* = ' "$work/all.conf")" -ge 5 ] || fail "the settings file does not show its settings: $(cat "$work/all.conf")"
# With a log the door's console text goes there, not to standard error.
out=$("$root/usr/bin/kelvane" "$root/etc/kelvane/door32.cfg" -d "$root/etc/kelvane/guest" -l telnet:0 \
    -f "$work/all.conf" < /dev/null 2>&1; cat "$work/door.log")
case "$out" in
*"all.conf"*) fail "the settings file, its settings uncommented: $out" ;;
*"Unable to open telnet descriptor 0 for COM1"*) ;;
*) fail "the guest entry with every setting: $out" ;;
esac
echo "colour = red" >> "$work/all.conf"
out=$("$root/usr/bin/kelvane" "$root/etc/kelvane/door32.cfg" -f "$work/all.conf" < /dev/null 2>&1; cat "$work/door.log")
case "$out" in
*"all.conf:"*": unknown setting colour"*) ;;
*) fail "the settings file was not read: $out" ;;
esac

# The sysop enables the socket; removing the package disables it again and
# leaves only the conffiles, the logs and the user; purging takes the rest.
systemctl --root="$root" enable kelvane.socket > /dev/null 2>&1 \
    || fail "systemctl cannot enable kelvane.socket"
echo "a log line" > "$root/var/log/kelvane/guest.log"
dpkg_root -r kelvane || { cat "$work/dpkg.log" >&2; fail "dpkg -r failed"; }
grep -qi "error" "$work/dpkg.log" && fail "dpkg -r: $(cat "$work/dpkg.log")"
[ -e "$root/etc/systemd/system/sockets.target.wants/kelvane.socket" ] \
    || [ -L "$root/etc/systemd/system/sockets.target.wants/kelvane.socket" ] \
    && fail "removing left the socket enabled"
while read -r f; do
    [ -d "$root$f" ] && continue
    case "$conffiles" in *"$f "*) continue ;; esac
    [ -e "$root$f" ] && fail "removing left $f"
done < "$work/files"
[ -s "$root/etc/kelvane/door32.cfg" ] || fail "removing took the conffiles"
[ -s "$root/var/log/kelvane/guest.log" ] || fail "removing took the logs"
dpkg_root -P kelvane || { cat "$work/dpkg.log" >&2; fail "dpkg -P failed"; }
for gone in /etc/kelvane /etc/logrotate.d/kelvane /var/log/kelvane /run/kelvane /usr/lib/systemd/system/kelvane.socket; do
    [ -e "$root$gone" ] && fail "purging left $gone"
done
status=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' kelvane 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after purging dpkg says: $status"
exit $failed
