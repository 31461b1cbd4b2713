#!/bin/sh
# Drive images for tests of what reaches a disk, run on the Linux side by the host-tool
# runner (as root: mounting needs it). An image is a real ext2 (or ext4) file system made
# with mke2fs in an image file, mounted through a loop device and mapped as a free drive
# letter of the Wine prefix; its raw bytes show what the disk holds, deleted files
# included.
#   drive-image.sh add BYTES PREFIX [failing | failing-later] [ext2 | ext4]
#       makes and mounts an image of BYTES bytes; prints "LETTER FOLDER". A failing
#       image lies on a memory drive that is full: the file system takes every write
#       into memory, but nothing more reaches the image, so every flush fails. A
#       failing-later image lies on a memory drive with room, until "fail". An ext4
#       image has its journal and inode tables written out at once, so that no
#       background work of the kernel writes to it later
#   drive-image.sh sync FOLDER
#       writes what the drive holds in memory to the image
#   drive-image.sh fail FOLDER full|gone
#       of a failing-later image: writes what the drive holds in memory to the image,
#       then makes the drive fail. Full: its memory drive fills up, so blocks the image
#       already holds can still be overwritten, but nothing new reaches it. Gone: no
#       write reaches the image any more, an overwrite neither; the image as it was is
#       kept aside for "remount", and what the drive held is read into the system's
#       cache first, so that reading it goes on as before
#   drive-image.sh remount FOLDER
#       unmounts the drive and mounts its image again: what the drive held only in
#       memory is gone, and the files read back are what the image holds. A drive that
#       was gone comes back as it was when it went, and works again
#   drive-image.sh count FOLDER TEXT
#       prints how often TEXT stands in the raw image
#   drive-image.sh remove LETTER FOLDER PREFIX
#       unmaps the letter, unmounts the drive, detaches its loop device and removes
#       the image
# The drive is also removed once the runner that asked for it has ended, however its
# test program ended (a crash or a time-out that skips "remove").
set -u

# Removes what "add" made, as far as it got; safe to run twice.
drop() {
  letter=$1 folder=$2 devices=$3/dosdevices
  case "$folder" in /tmp/quorvel-image.*) ;; *) return 2 ;; esac
  [ -n "$letter" ] && [ "$(readlink "$devices/$letter:")" = "$folder/mnt" ] && rm -f "$devices/$letter:"
  if mountpoint -q "$folder/mnt"; then
    umount "$folder/mnt" 2>/dev/null || umount -l "$folder/mnt" || return 1
  fi
  # mount -o loop detaches the device on unmount; one left over is detached here.
  for device in $(losetup -n -O NAME -j "$folder/back/drive.img" 2>/dev/null); do
    losetup -d "$device" 2>/dev/null
  done
  if mountpoint -q "$folder/back"; then
    umount "$folder/back" 2>/dev/null || umount -l "$folder/back" || return 1
  fi
  rm -f "$folder/back/drive.img" "$folder/back/filler" "$folder/back/stored.img"
  rmdir "$folder/mnt" "$folder/back" "$folder" 2>/dev/null
  return 0
}

fail() {
  echo "$1" >&2
  drop "" "$folder" "$prefix"
  exit 3
}

case "${1:-}" in
add)
  bytes=$2 prefix=$3 devices=$3/dosdevices kind= filesystem=ext2
  shift 3
  for option in "$@"; do
    case "$option" in
    failing | failing-later) kind=$option ;;
    ext2 | ext4) filesystem=$option ;;
    *) echo "unknown option of add: $option" >&2; exit 2 ;;
    esac
  done
  [ -d "$devices" ] || { echo "no dosdevices folder in $prefix" >&2; exit 2; }
  [ "$(id -u)" = 0 ] || { echo "not root: mounting a drive image needs root" >&2; exit 3; }
  for tool in mke2fs mount umount losetup mountpoint; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 3; }
  done
  folder=$(mktemp -d /tmp/quorvel-image.XXXXXX) || exit 2
  mkdir "$folder/back" "$folder/mnt" || fail "cannot make the image's folders"
  case "$kind" in
  # Room for what mke2fs writes, which the filler then leaves no room beside.
  failing) room=4m ;;
  # Room for the whole image and, for a drive that goes, the copy of it kept aside.
  failing-later) room=$((2 * bytes + 4194304)) ;;
  *) room= ;;
  esac
  if [ -n "$room" ]; then
    mount -t tmpfs -o "size=$room" quorvel-test-image "$folder/back" || fail "cannot mount a memory drive for the image"
  fi
  image=$folder/back/drive.img
  truncate -s "$bytes" "$image" || fail "cannot make the image file"
  extended=
  [ "$filesystem" = ext4 ] && extended="-E lazy_itable_init=0,lazy_journal_init=0"
  # shellcheck disable=SC2086
  mke2fs -q -F -t "$filesystem" $extended "$image" >/dev/null 2>&1 ||
    fail "mke2fs cannot make an $filesystem file system in $image"
  why=$(mount -o loop "$image" "$folder/mnt" 2>&1) || fail "cannot mount the image through a loop device: $why"
  chmod 0777 "$folder/mnt"
  if [ "$kind" = failing ]; then
    sync -f "$folder/mnt"
    cat /dev/zero > "$folder/back/filler" 2>/dev/null
  fi
  for letter in r s t u v w x y; do
    link="$devices/$letter:"
    if [ -L "$link" ] && [ ! -e "$link" ]; then rm -f "$link"; fi
    # -n: a taken letter is a link to another drive, never followed (see small-drive.sh).
    if ln -sn "$folder/mnt" "$link" 2>/dev/null; then
      # The watch outlives this script (its own session, no output shared with the
      # runner) and ends with the drive.
      setsid /bin/sh "$0" watch "$PPID" "$letter" "$folder" "$prefix" </dev/null >/dev/null 2>&1 &
      echo "$letter $folder"
      exit 0
    fi
  done
  fail "no free drive letter"
  ;;
watch)
  runner=$2 letter=$3 folder=$4 prefix=$5
  while [ -d "$folder" ] && kill -0 "$runner" 2>/dev/null; do sleep 1; done
  [ -d "$folder" ] && drop "$letter" "$folder" "$prefix"
  exit 0
  ;;
sync)
  folder=$2
  mountpoint -q "$folder/mnt" || { echo "$folder/mnt is not mounted" >&2; exit 2; }
  sync -f "$folder/mnt"
  ;;
fail)
  folder=$2 how=$3
  back=$folder/back image=$folder/back/drive.img
  mountpoint -q "$folder/mnt" || { echo "$folder/mnt is not mounted" >&2; exit 2; }
  mountpoint -q "$back" && [ ! -e "$back/filler" ] || { echo "$folder is not a drive that fails later" >&2; exit 2; }
  case "$how" in full|gone) ;; *) echo "fail: full or gone, not '$how'" >&2; exit 2 ;; esac
  sync -f "$folder/mnt"
  if [ "$how" = gone ]; then
    # The image's blocks are dropped from the memory drive below it, so that every
    # write, an overwrite too, needs room there that the filler then takes. Reading
    # comes from the system's cache, filled here: the device (the file system's own
    # records) and every file and folder.
    for device in $(losetup -n -O NAME -j "$image"); do cat "$device" >/dev/null; done
    find "$folder/mnt" -type f -exec cat {} + >/dev/null 2>&1
    ls -laR "$folder/mnt" >/dev/null 2>&1
    cp --sparse=always "$image" "$back/stored.img" || { echo "cannot keep the image aside" >&2; exit 2; }
    fallocate --punch-hole --offset 0 --length "$(stat -c %s "$image")" "$image" ||
      { echo "cannot drop the image's blocks" >&2; exit 2; }
  fi
  # Fills the memory drive until it has no room left, which is the end it looks for.
  cat /dev/zero > "$back/filler" 2>/dev/null
  exit 0
  ;;
remount)
  folder=$2
  mountpoint -q "$folder/mnt" || { echo "$folder/mnt is not mounted" >&2; exit 2; }
  # A write-back that fails at the unmount is what the test looks for, not an error.
  why=$(umount "$folder/mnt" 2>&1) || { echo "cannot unmount $folder/mnt (a file still open?): $why" >&2; exit 2; }
  for device in $(losetup -n -O NAME -j "$folder/back/drive.img" 2>/dev/null); do
    losetup -d "$device" 2>/dev/null
  done
  if [ -e "$folder/back/stored.img" ]; then
    rm -f "$folder/back/filler"
    mv -f "$folder/back/stored.img" "$folder/back/drive.img" || { echo "cannot bring the image back" >&2; exit 2; }
  fi
  why=$(mount -o loop "$folder/back/drive.img" "$folder/mnt" 2>&1) || { echo "cannot mount the image again: $why" >&2; exit 2; }
  ;;
count)
  folder=$2 text=$3
  grep -a -o -F -e "$text" "$folder/back/drive.img" | wc -l
  ;;
remove)
  drop "$2" "$3" "$4"
  ;;
*)
  echo "usage: drive-image.sh add BYTES PREFIX [failing | failing-later] [ext2 | ext4] | sync FOLDER | fail FOLDER full|gone |" \
    "remount FOLDER | count FOLDER TEXT | remove LETTER FOLDER PREFIX" >&2
  exit 2
  ;;
esac
