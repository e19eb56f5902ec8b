#!/usr/bin/env bash
# Builds the test VM's image when it is missing and prints the folder that holds it:
# rootfs.img (ext4, Debian bookworm amd64 with i386 multiarch, 32-bit Wine, Xvfb and a ready
# 32-bit Wine prefix), vmlinuz and initrd.img. The folder is named after a hash of the files
# beside this script, so changing any of them makes a new image and nothing else does.
#   scripts/vm/image/build.sh [CACHE_DIR]      (default: build/vm)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
cache=${1:-$top/build/vm}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

key=$(cd "$here" && cat $(ls | sort) | sha256sum | cut -c1-16)
out=$cache/image-$key
exec 7>"$cache/build.lock"
flock 7
if [ -f "$out/ready" ]; then
    echo "$out"
    exit 0
fi

log() { echo "vm-image: $*" >&2; }
start=$(date +%s)
stage=$cache/stage
root=$stage/root
unmount() { mountpoint -q "$root/proc" && umount "$root/proc" || true; }
trap unmount EXIT
unmount
rm -rf "$stage"
mkdir -p "$root"

# The mirror apt already uses here.
mirror=$(apt-cache policy | awk '/ bookworm\/main amd64 Packages/ {print $2; exit}')
mirror=${mirror:-http://deb.debian.org/debian}
log "debootstrap from $mirror"
debootstrap --variant=minbase --arch=amd64 bookworm "$root" "$mirror" >"$stage/debootstrap.log" 2>&1 ||
    { tail -20 "$stage/debootstrap.log" >&2; exit 1; }

# Documentation, manual pages and translations are of no use in the guest.
cat >"$root/etc/dpkg/dpkg.cfg.d/tarnwick-nodoc" <<'CFG'
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/man/*
path-exclude=/usr/share/locale/*
path-exclude=/usr/share/info/*
CFG

log "installing the kernel, 32-bit Wine and Xvfb"
mount -t proc proc "$root/proc"
in_root() { DEBIAN_FRONTEND=noninteractive LC_ALL=C chroot "$root" "$@"; }
{
    in_root dpkg --add-architecture i386
    in_root apt-get update -q
    in_root apt-get install -y -q --no-install-recommends \
        linux-image-amd64 wine wine32:i386 xvfb fonts-wine kmod
    in_root apt-get clean
    # The initrd must hold the disk's driver and its file system; 9p is loaded by the init.
    printf '%s\n' virtio_pci virtio_blk ext4 >>"$root/etc/initramfs-tools/modules"
    in_root update-initramfs -u
} >"$stage/apt.log" 2>&1 || { tail -30 "$stage/apt.log" >&2; exit 1; }
unmount
rm -rf "$root"/var/lib/apt/lists/*

install -m 755 "$here/init" "$root/sbin/tarnwick-init"
mkdir -p "$root/opt/tarnwick" "$root/mnt/ctl"
install -m 755 "$here/make-prefix.sh" "$root/opt/tarnwick/make-prefix.sh"
cp "$root"/boot/vmlinuz-* "$stage/vmlinuz"
cp "$root"/boot/initrd.img-* "$stage/initrd.img"

# Room for the Wine prefix and for what the tests write (the file is sparse).
size_mb=$(($(du -sm "$root" | cut -f1) + 1536))
log "making the ${size_mb} MB file system"
mkfs.ext4 -q -F -L tarnwick -d "$root" "$stage/rootfs.img" "${size_mb}M"
rm -rf "$root"

# The Wine prefix is made once, inside the guest, on the image itself.
log "making the 32-bit Wine prefix in the guest"
VM_IMAGE_DIR=$stage VM_WRITABLE=1 VM_TIMEOUT=${VM_PREFIX_TIMEOUT:-1800} \
    bash "$here/../run.sh" -- bash /opt/tarnwick/make-prefix.sh >&2

touch "$stage/ready"
rm -rf "$cache"/image-*
mv "$stage" "$out"
log "image ready in $(($(date +%s) - start)) s: $out ($(du -sh "$out/rootfs.img" | cut -f1) used)"
echo "$out"
