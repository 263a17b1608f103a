# The several-kiosk run over NFS version 4: a server on the loopback of a
# network namespace this script makes, the club folder on an NFS mount of
# it. Skipped (exit 77) where the kernel or the sandbox cannot serve or
# mount NFS, or nfs-kernel-server is not installed.
set -euo pipefail
BUILD_DIR=$(readlink -f "${1:?build folder}")
HERE=$(dirname "$(readlink -f "$0")")

skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "serving NFS needs root"
command -v exportfs >/dev/null && command -v rpc.nfsd >/dev/null || skip "nfs-kernel-server is not installed"
grep -qw nfsd /proc/filesystems || modprobe nfsd 2>/dev/null || skip "this kernel has no NFS server (nfsd)"
grep -qw nfs4 /proc/filesystems || modprobe nfsv4 2>/dev/null || skip "this kernel cannot mount NFS version 4"

if [ -z "${PARDESK_IN_NAMESPACE:-}" ]; then
  export PARDESK_IN_NAMESPACE=1
  unshare --net --mount true 2>/dev/null || skip "no network and mount namespace can be made here"
  exec unshare --net --mount --propagation private bash "$0" "$@"
fi

EXPORT=$(mktemp -d)
MOUNT=$(mktemp -d)
cleanup() {
  umount -l "$MOUNT" 2>/dev/null || true
  rpc.nfsd 0 2>/dev/null || true
  exportfs -ua 2>/dev/null || true
  [ -n "${mountd:-}" ] && kill "$mountd" 2>/dev/null || true
  rm -rf "$EXPORT" "$MOUNT"
}
trap cleanup EXIT
ip link set lo up
mount -t nfsd nfsd /proc/fs/nfsd 2>/dev/null || true
# NFS version 4 only: no rpcbind needed.
exportfs -o rw,no_root_squash,sync,fsid=0,insecure "127.0.0.1:$EXPORT" || skip "exportfs cannot export here"
rpc.nfsd -N 3 -V 4 8 || skip "the NFS server cannot start here"
rpc.mountd -N 3 -V 4 -F &
mountd=$!
mount -t nfs4 -o vers=4.2,proto=tcp 127.0.0.1:/ "$MOUNT" || skip "the NFS export cannot be mounted here"

"$BUILD_DIR/parsetup" --check-locks "$MOUNT" || { echo "FAIL: record locks do not work over NFS"; exit 1; }
PARDESK_E2E_FOLDER=$MOUNT bash "$HERE/multi_kiosk_pty.sh" "$BUILD_DIR"
echo "ok: the several-kiosk run over NFS version 4"
