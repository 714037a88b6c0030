# Sourced by the benchmarks that time a process with workers.
# tree_rss PID: the resident set of PID and all its descendants, in kB (pages
# shared after a fork are counted once per process: an upper bound).
tree_rss() {
  ps -e -o pid=,ppid=,rss= | awk -v root="$1" '
    { parent[$1] = $2; rss[$1] = $3 }
    END {
      in_tree[root] = 1
      for (changed = 1; changed;) {
        changed = 0
        for (p in parent) if (!(p in in_tree) && (parent[p] in in_tree)) { in_tree[p] = 1; changed = 1 }
      }
      for (p in in_tree) sum += rss[p]
      print sum + 0
    }'
}
