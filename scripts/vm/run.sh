#!/usr/bin/env bash
# Runs a command inside the test VM (an emulated x86-64 Debian guest whose kernel runs 32-bit
# code, with 32-bit Wine and Xvfb) and passes its exit code through. The host folders are shared
# into the guest at the same paths, so paths in the command mean the same inside. The guest's
# disk is a throwaway copy of the image: nothing it writes there survives, apart from what goes
# into the shared folders.
#   scripts/vm/run.sh HOSTDIR... -- COMMAND [ARGS...]
# VM_TIMEOUT (seconds, default 1800) bounds the whole run, boot included; VM_CPUS, VM_MEMORY
# (MB). The image is built first when missing (scripts/vm/image/build.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

dirs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    dir=$(cd "$1" && pwd)
    shift
    for d in "${dirs[@]}"; do # a folder inside a shared one is shared with it
        case "$dir/" in "$d"/*) continue 2 ;; esac
    done
    dirs+=("$dir")
done
[ "${1:-}" = "--" ] && [ $# -ge 2 ] || { echo "usage: run.sh HOSTDIR... -- COMMAND [ARGS...]" >&2; exit 2; }
shift

image=${VM_IMAGE_DIR:-}
[ -n "$image" ] || image=$(bash "$here/image/build.sh")
ctl=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-vm.XXXXXX")
trap 'rm -rf "$ctl"' EXIT

shares=()
: >"$ctl/mounts"
for i in "${!dirs[@]}"; do
    echo "h$i ${dirs[$i]}" >>"$ctl/mounts"
    shares+=(-virtfs "local,path=${dirs[$i]},mount_tag=h$i,security_model=none,multidevs=remap,id=h$i")
done
{
    # Wine starts its menu builder for every shortcut a program saves, to make a Linux menu
    # entry. Under emulation each start takes seconds and they pile up: a test that makes 30
    # shortcuts runs for minutes. The guest has no menu to fill.
    echo 'export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"'
    printf 'cd %q 2>/dev/null || true\n' "$PWD"
    printf 'exec'
    printf ' %q' "$@"
    printf '\n'
} >"$ctl/command"

# One VM at a time on this machine: two emulated guests would each run at half speed.
mkdir -p "$here/../../build/vm"
exec 6>"$here/../../build/vm/run.lock"
flock 6

snapshot=on
[ "${VM_WRITABLE:-0}" = 1 ] && snapshot=off
# -cpu max,-smap: with SMAP the emulator's handling of 32-bit iret crashes the guest kernel.
set +e
timeout -k 10 "${VM_TIMEOUT:-1800}" qemu-system-x86_64 \
    -accel tcg,thread=multi -smp "${VM_CPUS:-2}" -m "${VM_MEMORY:-2048}" -cpu max,-smap \
    -display none -monitor none -serial stdio -nic none -no-reboot \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 quiet loglevel=3 panic=-1 init=/sbin/tarnwick-init" \
    -drive "file=$image/rootfs.img,if=virtio,format=raw,snapshot=$snapshot" \
    -virtfs "local,path=$ctl,mount_tag=ctl,security_model=none,id=ctl" \
    "${shares[@]}" </dev/null | sed -u 's/\r$//'
qemu=${PIPESTATUS[0]}
set -e
if [ ! -s "$ctl/rc" ]; then
    [ "$qemu" = 124 ] && echo "vm: timed out after ${VM_TIMEOUT:-1800} s" >&2 ||
        echo "vm: the guest ended without an exit code (qemu: $qemu)" >&2
    exit 125
fi
exit "$(cat "$ctl/rc")"
