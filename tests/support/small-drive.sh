#!/bin/sh
# Small drives for tests of full and vanishing drives, run on the Linux side by the
# host-tool runner (as root: mounting needs it).
#   small-drive.sh add BYTES PREFIX     mounts a tmpfs of BYTES bytes and maps it as a
#                                       free drive letter of the Wine prefix; prints
#                                       "LETTER FOLDER"
#   small-drive.sh remove LETTER FOLDER PREFIX
#                                       unmaps the letter and unmounts the drive
set -u
case "${1:-}" in
add)
  bytes=$2 devices=$3/dosdevices
  [ -d "$devices" ] || { echo "no dosdevices folder in $3" >&2; exit 2; }
  folder=$(mktemp -d /tmp/quorvel-drive.XXXXXX) || exit 2
  if ! mount -t tmpfs -o "size=$bytes,mode=0777" quorvel-test-drive "$folder"; then
    rmdir "$folder"
    echo "cannot mount a tmpfs (not root, or no mount rights here)" >&2
    exit 3
  fi
  # ln -sn fails when the letter is taken: test programs running at the same time in
  # the same prefix never get the same letter. Without -n, ln would follow a taken
  # letter's link into its drive, make the new link in there and report success, and
  # the test would use another test's drive. A link whose drive is gone is stale.
  for letter in r s t u v w x y; do
    link="$devices/$letter:"
    if [ -L "$link" ] && [ ! -e "$link" ]; then rm -f "$link"; fi
    if ln -sn "$folder" "$link" 2>/dev/null; then
      echo "$letter $folder"
      exit 0
    fi
  done
  umount "$folder"; rmdir "$folder"
  echo "no free drive letter" >&2
  exit 4
  ;;
remove)
  letter=$2 folder=$3 devices=$4/dosdevices
  [ "$(readlink "$devices/$letter:")" = "$folder" ] && rm -f "$devices/$letter:"
  case "$folder" in /tmp/quorvel-drive.*) ;; *) exit 2 ;; esac
  umount "$folder" 2>/dev/null || umount -l "$folder"
  rmdir "$folder"
  ;;
*)
  echo "usage: small-drive.sh add BYTES PREFIX | remove LETTER FOLDER PREFIX" >&2
  exit 2
  ;;
esac
