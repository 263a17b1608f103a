# What `cmake --install` puts in place: the programs, man pages, documents,
# the kiosk's settings file and units; the units pass systemd-analyze verify.
# Run as: bash installed_files.sh BUILD_DIR, with the install folders in
# BINDIR, LIBEXECDIR, UNITDIR, SYSCONFDIR, MANDIR, DOCDIR and the installed
# programs in PROGRAMS.
set -euo pipefail
build=$(readlink -f "${1:?build folder}")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" >/dev/null

mode() { stat -c %a "$root$1"; }
expect_file() {  # path, mode
  [ -f "$root$1" ] || fail "$1 was not installed"
  [ "$(mode "$1")" = "$2" ] || fail "$1 has mode $(mode "$1"), not $2"
}
for program in $PROGRAMS; do
  expect_file "$BINDIR/$program" 755
  "$root$BINDIR/$program" --version | grep "^$program " >/dev/null || fail "$program --version"
  expect_file "$MANDIR/man1/$program.1.gz" 644
done
expect_file "$MANDIR/man5/pardesk-club.5.gz" 644
expect_file "$LIBEXECDIR/pardesk/pardesk-kiosk" 755
expect_file "$SYSCONFDIR/default/pardesk" 644
for doc in README.md installing.md club-folder.md handicap-rules.md printing.md web.md window.md changelog.gz copyright; do expect_file "$DOCDIR/$doc" 644; done
for unit in pardesk-kiosk.service pardesk-backup.service pardesk-backup.timer pardesk-web.service; do
  expect_file "$UNITDIR/$unit" 644
done
for gz in "$root$MANDIR"/man*/*.gz "$root$DOCDIR/changelog.gz"; do
  gzip -t "$gz" || fail "$gz is not a whole gzip file"
done
if command -v man >/dev/null; then
  for page in "$root$MANDIR"/man*/*.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
  done
fi
# The settings file is read both by systemd and by sh (the installer's checks).
(set -a; . "$root$SYSCONFDIR/default/pardesk"; [ "$PARDESK_CLUB" = /var/lib/pardesk/club ] && [ "$PARDESK_IDLE_MINUTES" = 5 ]) ||
  fail "/etc/default/pardesk does not set the club folder and the idle minutes"

# Each unit names only installed man pages and programs.
for unit in "$root$UNITDIR"/*; do
  for page in $(sed -n 's/^Documentation=//p' "$unit"); do
    case $page in
      file:*) [ -f "$root${page#file:}" ] || fail "$unit names $page, which is not installed"; continue ;;
    esac
    name=${page#man:}
    section=${name##*(}; section=${section%)}
    [ -f "$root$MANDIR/man$section/${name%(*}.$section.gz" ] || fail "$unit names $page, which is not installed"
  done
done

if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze is not installed; the units were not verified"
  exit 77
fi
# The units run programs from the install folders: verify copies that name
# them where they were installed here.
units=$(mktemp -d)
trap 'rm -rf "$root" "$units"' EXIT
for unit in "$root$UNITDIR"/*; do
  sed -e "s|$LIBEXECDIR/|$root$LIBEXECDIR/|g" -e "s|$BINDIR/|$root$BINDIR/|g" "$unit" >"$units/${unit##*/}"
done
out=$(cd "$units" && systemd-analyze verify --man=no ./*.service ./*.timer 2>&1) || fail "systemd-analyze verify: $out"
[ -z "$out" ] || fail "systemd-analyze verify warns: $out"

# Each service runs locked down: at most 2.5 in systemd-analyze security,
# and every restriction it lacks is named in the unit with its reason.
for unit in "$units"/*.service; do
  report=$(cd "$units" && systemd-analyze security --offline=yes --no-pager "./${unit##*/}" 2>&1) ||
    fail "systemd-analyze security ${unit##*/}: $report"
  figure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p' <<<"$report")
  [ -n "$figure" ] || fail "systemd-analyze security gave no figure for ${unit##*/}: $report"
  echo "security: ${unit##*/} $figure ($(sed -n 's/.*Overall exposure level for [^:]*: [0-9.]* \([A-Z]*\).*/\1/p' <<<"$report"))"
  awk -v f="$figure" 'BEGIN { exit !(f <= 2.5) }' || fail "${unit##*/} is exposed at $figure (at most 2.5): $report"
  # The units built on the shared restrictions (packaging/systemd/hardening.conf)
  # name the reason for each one they leave out.
  grep -q "^# The restrictions every PARDESK service runs under" "$unit" || continue
  for setting in $(grep '✗' <<<"$report" | awk '{print $2}' | sed 's/[=~].*//' | sort -u); do
    case $setting in
      RootDirectory | RestrictAddressFamilies | DeviceAllow | UMask | IPAddressDeny) continue ;;  # set, as narrow as the service allows
    esac
    grep -q "^# $setting[:=]" "$unit" || fail "${unit##*/} lacks $setting without saying why"
  done
done
echo "ok: installed files and units"
