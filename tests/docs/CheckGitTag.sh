#!/usr/bin/env bash
# The README's FetchContent example pins a commit by GIT_TAG, since the
# repository carries no tags: the pin must be a full commit hash, and, where
# the source is a git checkout with its history, a commit of that history.
# Run by the ctest test Docs.GitTag (label docs); exit 77 (skipped) where
# there is no history to look in.
#
#   CheckGitTag.sh SOURCE_DIR
set -euo pipefail
(($# == 1)) || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source=$1
mapfile -t pins < <(sed -n 's/.*GIT_TAG[[:space:]]\{1,\}\([^[:space:])]*\).*/\1/p' "$source/README.md")
((${#pins[@]})) || { echo "git-tag: README.md shows no GIT_TAG" >&2; exit 1; }
for pin in "${pins[@]}"; do
  [[ $pin =~ ^[0-9a-f]{40}$ ]] ||
    { echo "git-tag: GIT_TAG $pin is not a full commit hash (the repository has no tags)" >&2; exit 1; }
done
if ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  echo "git-tag: $source is not a git checkout: skipped"
  exit 77
fi
if [[ $(git -C "$source" rev-parse --is-shallow-repository) == true ]]; then
  echo "git-tag: a shallow clone lacks the history: skipped"
  exit 77
fi
for pin in "${pins[@]}"; do
  git -C "$source" merge-base --is-ancestor "$pin" HEAD 2>/dev/null ||
    { echo "git-tag: GIT_TAG $pin is not a commit of this repository's history" >&2; exit 1; }
  echo "git-tag: GIT_TAG $pin is a commit of the history ($(git -C "$source" log -1 --format=%cs "$pin"))"
done
