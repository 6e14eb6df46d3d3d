// Keeping a tree in balance as keys are inserted. Insertions alone grow a
// chain where keys arrive in order (dates, names appended at the end), and
// every later search and insertion would walk it. After each insertion the
// depth of the new node is compared with what the tree's size allows; when
// it is deeper, the lowest ancestor whose subtree is too deep for its own
// size is written again balanced, in place (a scapegoat tree: amortised,
// an insertion costs a logarithmic number of node reads and writes).
//
// The rewritten subtree keeps its node numbers and its place: its top
// node keeps its number (so its parent's link and, for the whole tree,
// the root at node 1 stay), the other entries take the subtree's other
// numbers in ascending order, shaped and numbered as a build shapes and
// numbers a tree (the middle entry on top, both children numbered before
// the left subtree). A rewrite of the whole tree is thereby the file a
// build over the same entries writes. A subtree with equal keys is left
// as it is: equal keys lie to the right of one another, which no
// rewriting can make shallower.
#include <algorithm>
#include <cmath>
#include <vector>

#include "index/engine.h"

namespace vx::ind {

namespace {

// How far a subtree may lean: a tree of n entries may be log(n) / log(1/a)
// deep, about twice the depth a build gives it.
constexpr double Alpha = 0.7;

int depthAllowed(int64_t size) {
  if (size < 2) return 0;
  return int(std::floor(std::log(double(size)) / std::log(1.0 / Alpha)));
}

int64_t subtreeSize(int slot, int32_t top) {
  if (top == 0) return 0;
  IndexControl& ic = needIndex(slot);
  std::vector<int32_t> pending{top};
  long count = 0;
  while (!pending.empty()) {
    const int32_t n = pending.back();
    pending.pop_back();
    guardSteps(ic, ++count);
    loadNode(slot, n);
    if (ic.current->left != 0) pending.push_back(ic.current->left);
    if (ic.current->right != 0) pending.push_back(ic.current->right);
  }
  return count;
}

// The entries of a subtree in key order, with the node numbers they held.
struct Entries {
  std::vector<int32_t> recordNos;
  std::vector<int32_t> nodeNos;
  std::string keys;  // keyLen bytes each
  int keyLen = 0;
  std::string_view key(size_t i) const { return std::string_view(keys).substr(i * size_t(keyLen), size_t(keyLen)); }
};

Entries collect(int slot, int32_t top) {
  IndexControl& ic = needIndex(slot);
  Entries e;
  e.keyLen = ic.keyLen;
  std::vector<int32_t> path;
  int32_t n = top;
  long steps = 0;
  while (n != 0 || !path.empty()) {
    while (n != 0) {
      guardSteps(ic, ++steps);
      path.push_back(n);
      loadNode(slot, n);
      n = ic.current->left;
    }
    n = path.back();
    path.pop_back();
    loadNode(slot, n);
    e.recordNos.push_back(ic.current->recordNo);
    e.nodeNos.push_back(n);
    e.keys.append(currentKey(ic));
    n = ic.current->right;
  }
  return e;
}

bool hasEqualKeys(const Entries& e) {
  for (size_t i = 1; i < e.recordNos.size(); ++i)
    if (e.key(i - 1) == e.key(i)) return true;
  return false;
}

// Writes the subtree under `top` balanced; the node number that now holds
// the entry node `follow` held.
int32_t rewriteBalanced(int slot, const Node& top, int32_t follow) {
  const Entries e = collect(slot, top.nodeNo);
  if (hasEqualKeys(e)) return follow;
  std::vector<int32_t> others;
  others.reserve(e.nodeNos.size());
  for (int32_t n : e.nodeNos)
    if (n != top.nodeNo) others.push_back(n);
  std::sort(others.begin(), others.end());
  size_t used = 0;  // of `others`, handed out in the order a build numbers nodes
  auto nextNumber = [&] { return others[used++]; };

  struct Range {
    int64_t lo, hi;
    int32_t node, parent;
  };
  std::vector<Range> pending{{0, int64_t(e.recordNos.size()) - 1, top.nodeNo, top.parent}};
  int32_t followed = follow;
  std::vector<Node> written;
  written.reserve(e.recordNos.size());
  while (!pending.empty()) {
    const Range r = pending.back();
    pending.pop_back();
    if (r.lo > r.hi) continue;
    const int64_t mid = (r.lo + r.hi) / 2;
    Node n;
    n.recordNo = e.recordNos[size_t(mid)];
    n.nodeNo = r.node;
    n.parent = r.parent;
    n.left = mid - 1 < r.lo ? 0 : nextNumber();
    n.right = mid + 1 > r.hi ? 0 : nextNumber();
    n.setKey(e.key(size_t(mid)));
    written.push_back(n);
    if (e.nodeNos[size_t(mid)] == follow) followed = r.node;
    // The left subtree is numbered first: it is taken first.
    pending.push_back({mid + 1, r.hi, n.right, r.node});
    pending.push_back({r.lo, mid - 1, n.left, r.node});
  }
  writeNodeImages(slot, written);
  return followed;
}

}  // namespace

void keepBalanced(int slot, int32_t inserted, int depth) {
  IndexControl& ic = needIndex(slot);
  if (depth <= depthAllowed(ic.header.entryCount)) return;
  Node child = readNodeCopy(slot, inserted);
  int64_t childSize = 1;
  int32_t now = inserted;
  for (int height = 1; child.parent != 0; ++height) {
    const Node parent = readNodeCopy(slot, child.parent);
    const int32_t sibling = parent.left == child.nodeNo ? parent.right : parent.left;
    const int64_t size = childSize + 1 + subtreeSize(slot, sibling);
    if (height > depthAllowed(size)) {
      now = rewriteBalanced(slot, parent, inserted);
      break;
    }
    childSize = size;
    child = parent;
  }
  loadNode(slot, now);
}

}  // namespace vx::ind
