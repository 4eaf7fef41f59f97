// The instrumented searches: each is the plain port's loop with two calls added, one when a
// node is scanned and one when a label is set, made on a Hooks object that either tallies
// (every source) or records the last change of each label (the traced source). Both hook
// types are known at compile time, so the loops stay the plain ports' loops.
#include "tools/compare/explain/counting.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <istream>
#include <memory>
#include <sstream>
#include <type_traits>

#include "algorithms/plain/plain_modules.h"
#include "tools/gzip_input.h"
#include "tools/read_as_written.h"

namespace apsp::compare::explain {

namespace fs = std::filesystem;

namespace {

using plain::Csr;

// Asks `stop` once every 65536 scans and throws Interrupted when it says so: a search of
// hundreds of millions of scans hears a stop signal within milliseconds.
struct Pulse {
    // Points at the caller's stop predicate, which must outlive the search. When it is null, beat
    // only counts and never asks or throws.
    const std::function<bool()>* stop = nullptr;
    // Counts beats modulo 2^32. Because 2^32 is a multiple of 65536, the predicate is still asked
    // on every 65536th beat after the counter wraps.
    std::uint32_t beats = 0;
    void beat() {
        if ((++beats & 0xffff) == 0 && stop != nullptr && (*stop)()) {
            throw Interrupted();
        }
    }
};

// Every source's scans and counted steps, added up per node.
struct Tally {
    // Both pointers index per-node arrays of n+1 entries, owned by the NodeCounts that
    // count_search fills. Copies of a Tally share those arrays, so runs from different sources add
    // into the same totals.
    std::uint64_t* scans;
    std::uint64_t* work;
    Pulse pulse;
    template <typename Contents>
    void scanned(std::int32_t u, const Contents&) {
        ++scans[u];
        pulse.beat();
    }
    // Adds one only when the search says the relabel counts. The bucket search passes false when
    // the label was INF before, so first labellings are not work there.
    void relabelled(std::int32_t v, bool counted, bool) { work[v] += counted ? 1 : 0; }
    template <typename Contents>
    void examined(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                  const Contents&) {}
    template <typename Contents>
    void after_scan(const Contents&) {}
};

// The traced source: the step of each label's last change.
struct Trace {
    // Indexed by node. A node whose label never changes in the traced run keeps its 0, because
    // every change happens inside a scan and so gets a step of 1 or more.
    std::uint64_t* last_change;
    // Numbers the scans: the first scanned node is step 1. After the run it equals the number of
    // scans, which count_search stores as traced_steps.
    std::uint64_t step = 0;
    Pulse pulse;
    template <typename Contents>
    void scanned(std::int32_t, const Contents&) {
        ++step;
        pulse.beat();
    }
    // Records only real changes. The bucket search's equal offer (changed false) leaves the last
    // step untouched.
    void relabelled(std::int32_t v, bool, bool changed) {
        if (changed) {
            last_change[v] = step;
        }
    }
    template <typename Contents>
    void examined(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                  const Contents&) {}
    template <typename Contents>
    void after_scan(const Contents&) {}
};

// What an examined arc did to its head (the page's and the trace's arc steps):
enum Offer : std::int32_t {
    // Stored as the fifth number of each recorded arc row, so these values are part of the
    // record's format.
    no_change = 0,
    lowered = 1,         // the label lowered; the node put into the container (or moved in it)
    lowered_queued = 2,  // the label lowered; the node waits in the queue already (bf)
    equal_offer = 3,     // an offer equal to the label: moved to the back of its bucket (spdial)
};

// plain_spheap.cpp's search for one source.
struct HeapSearch {
    // A heap entry remembers the distance it was pushed with. When the label drops again, the old
    // entry stays in the heap and is recognised as stale when it is popped.
    struct Entry {
        std::int32_t distance;
        std::int32_t node;
    };
    const Csr& graph;
    // Kept as a member so its capacity is reused across sources. Every run drains it to empty, so
    // the next run starts clean.
    std::vector<Entry> heap;

    template <typename Hooks>
    void run(std::int32_t s, std::int32_t* label, Hooks& hooks) {
        // std heap functions build a max-heap for their comparator, so comparing by greater
        // distance puts the smallest distance at the front.
        const auto later = [](const Entry& a, const Entry& b) { return a.distance > b.distance; };
        // The live entries in the order the heap would give them up (a copy popped).
        const auto contents = [&](std::vector<std::int64_t>& out) {
            // Pops a copy so the live heap is not disturbed. This costs a full heap sort per call,
            // but only the Recorder ever calls contents; Tally and Trace ignore it.
            std::vector<Entry> copy = heap;
            while (!copy.empty()) {
                std::pop_heap(copy.begin(), copy.end(), later);
                // Lists only entries whose distance still matches the label, so stale duplicates
                // are not shown as container contents.
                if (copy.back().distance == label[copy.back().node]) {
                    out.insert(out.end(), {copy.back().node, copy.back().distance});
                }
                copy.pop_back();
            }
        };
        heap.push_back({0, s});
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), later);
            const Entry top = heap.back();
            heap.pop_back();
            if (top.distance != label[top.node]) {
                continue;  // stale entry
            }
            hooks.scanned(top.node, contents);
            for (std::int32_t a = graph.start[top.node]; a < graph.start[top.node + 1]; ++a) {
                // Adds in 64 bits so a large label plus a weight cannot overflow before the
                // comparison. Only a value below the current label, and so within int32, is ever
                // stored.
                const std::int64_t candidate = std::int64_t{top.distance} + graph.weight[a];
                const std::int32_t v = graph.head[a];
                const std::int32_t before = label[v];
                if (candidate < label[v]) {
                    label[v] = static_cast<std::int32_t>(candidate);
                    // The hook runs after the new label is written, because the Recorder reads the
                    // new value from the row.
                    hooks.relabelled(v, true, true);
                    heap.push_back({label[v], v});
                    std::push_heap(heap.begin(), heap.end(), later);
                }
                // before holds the label as it was when the arc was examined. candidate < before
                // is therefore exactly the case where the label was lowered above.
                hooks.examined(v, graph.weight[a], top.distance, before,
                               candidate < before ? lowered : no_change, contents);
            }
            hooks.after_scan(contents);
        }
    }
};

// plain_label_correcting.cpp's FIFO search for one source.
struct QueueSearch {
    const Csr& graph;
    // A circular buffer of n+1 slots, one for each node 0..n. Because of the queued flags no node
    // waits twice, so the queue never holds more entries than there are slots.
    std::vector<std::int32_t> ring;
    // Each node is 1 while it waits in the ring. All flags are back at 0 when a run ends, since
    // every queued node is dequeued, and that lets the next source reuse the vector.
    std::vector<char> queued;

    explicit QueueSearch(const Csr& g)
        : graph(g), ring(static_cast<std::size_t>(g.n) + 1), queued(ring.size(), 0) {}

    template <typename Hooks>
    void run(std::int32_t s, std::int32_t* label, Hooks& hooks) {
        const std::size_t size = ring.size();
        std::size_t front = 0;
        std::size_t back = 0;
        std::size_t length = 0;
        // Lists the waiting nodes from front to back, with their current labels rather than their
        // labels when they were enqueued.
        const auto contents = [&](std::vector<std::int64_t>& out) {
            for (std::size_t i = 0; i < length; ++i) {
                const std::int32_t v = ring[(front + i) % size];
                out.insert(out.end(), {v, label[v]});
            }
        };
        ring[back] = s;
        back = (back + 1) % size;
        ++length;
        queued[s] = 1;
        while (length > 0) {
            const std::int32_t u = ring[front];
            front = (front + 1) % size;
            --length;
            // The flag is cleared before the scan, so an arc of u that lowers u's own label puts u
            // back into the queue.
            queued[u] = 0;
            const std::int32_t du = label[u];
            if (du == INF) {
                continue;
            }
            hooks.scanned(u, contents);
            for (std::int32_t a = graph.start[u]; a < graph.start[u + 1]; ++a) {
                const std::int32_t v = graph.head[a];
                const std::int64_t candidate = std::int64_t{du} + graph.weight[a];
                const std::int32_t before = label[v];
                Offer offer = no_change;
                if (candidate < label[v]) {
                    label[v] = static_cast<std::int32_t>(candidate);
                    hooks.relabelled(v, true, true);
                    // Reports whether v was already waiting. Either way v keeps a single place in
                    // the queue and is scanned with its lowest label when it comes up.
                    offer = queued[v] ? lowered_queued : lowered;
                    if (!queued[v]) {
                        queued[v] = 1;
                        ring[back] = v;
                        back = (back + 1) % size;
                        ++length;
                    }
                }
                hooks.examined(v, graph.weight[a], du, before, offer, contents);
            }
            hooks.after_scan(contents);
        }
    }
};

// plain_label_correcting.cpp's LIFO search for one source.
struct StackSearch {
    const Csr& graph;
    // No membership flag here: each lowering pushes v again, so one node can have several copies
    // on the stack. Each copy that is popped is scanned with the label current at that moment.
    std::vector<std::int32_t> stack;

    template <typename Hooks>
    void run(std::int32_t s, std::int32_t* label, Hooks& hooks) {
        const auto contents = [&](std::vector<std::int64_t>& out) {
            // Walks the stack from its top down, which is the order in which the entries will be
            // popped.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                out.insert(out.end(), {*it, label[*it]});
            }
        };
        stack.push_back(s);
        while (!stack.empty()) {
            const std::int32_t u = stack.back();
            stack.pop_back();
            const std::int32_t du = label[u];
            if (du == INF) {
                continue;
            }
            hooks.scanned(u, contents);
            for (std::int32_t a = graph.start[u]; a < graph.start[u + 1]; ++a) {
                const std::int32_t v = graph.head[a];
                const std::int64_t candidate = std::int64_t{du} + graph.weight[a];
                const std::int32_t before = label[v];
                if (candidate < label[v]) {
                    label[v] = static_cast<std::int32_t>(candidate);
                    hooks.relabelled(v, true, true);
                    stack.push_back(v);
                }
                hooks.examined(v, graph.weight[a], du, before,
                               candidate < before ? lowered : no_change, contents);
            }
            hooks.after_scan(contents);
        }
    }
};

// plain_spdial.cpp's bucket search for one source. It counts a lowered label only when the
// label was finite, and re-files a node whose candidate equals its label (no change).
struct BucketSearch {
    const Csr& g;
    // first[b] and last[b] are the two ends of bucket b's list, -1 when the bucket is empty. A
    // node sits in the bucket whose number equals its label.
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> last;
    // Doubly linked per-node links within a bucket, so a node can be unlinked from the middle of
    // its bucket in constant time when its label drops.
    std::vector<std::int32_t> next;
    std::vector<std::int32_t> prev;
    // Marks a node that is in some bucket now. Only such a node may be unlinked, and it must be
    // unlinked from bucket dist[v].
    std::vector<char> linked;

    // Starts with (n+1)*c+1 buckets. For example, n = 9 and c = 4 give 41 buckets. append grows
    // both end arrays when a label lies beyond them.
    BucketSearch(const Csr& graph, std::int32_t c)
        : g(graph),
          first((static_cast<std::size_t>(graph.n) + 1) * static_cast<std::size_t>(c) + 1, -1),
          last(first.size(), -1),
          next(static_cast<std::size_t>(graph.n) + 1, -1),
          prev(next.size(), -1),
          linked(next.size(), 0) {}

    // Puts v at the tail of bucket b. New arrivals are taken last, so within one bucket the nodes
    // leave in the order they were filed.
    void append(std::int32_t v, std::size_t b) {
        if (b >= first.size()) {
            first.resize(b + 1, -1);
            last.resize(b + 1, -1);
        }
        prev[v] = last[b];
        next[v] = -1;
        if (last[b] >= 0) {
            next[last[b]] = v;
        } else {
            first[b] = v;
        }
        last[b] = v;
    }

    // b must be the bucket that holds v. When v is the head or the tail, the bucket's ends are
    // repaired instead of a neighbour's link.
    void unlink(std::int32_t v, std::size_t b) {
        if (prev[v] >= 0) {
            next[prev[v]] = next[v];
        } else {
            first[b] = next[v];
        }
        if (next[v] >= 0) {
            prev[next[v]] = prev[v];
        } else {
            last[b] = prev[v];
        }
    }

    template <typename Hooks>
    void run(std::int32_t s, std::int32_t* dist, Hooks& hooks) {
        // b is declared outside the loop so the contents lambda can list the buckets from the
        // current one upward.
        std::size_t b = 0;
        const auto contents = [&](std::vector<std::int64_t>& out) {
            for (std::size_t k = b; k < first.size(); ++k) {
                for (std::int32_t v = first[k]; v >= 0; v = next[v]) {
                    // The second number is the bucket index, which equals the node's label.
                    out.insert(out.end(), {v, static_cast<std::int64_t>(k)});
                }
            }
        };
        append(s, 0);
        linked[s] = 1;
        // Counts the nodes held in buckets. The sweep stops when this reaches zero, not at the end
        // of the bucket array.
        std::size_t in_buckets = 1;
        // With non-negative weights a new label is never below du = b, so any held node sits in
        // bucket b or above. That keeps b within the bucket array while in_buckets > 0.
        for (; in_buckets > 0; ++b) {
            while (first[b] >= 0) {
                const std::int32_t u = first[b];
                unlink(u, b);
                linked[u] = 0;
                --in_buckets;
                hooks.scanned(u, contents);
                // dist[u] equals b here, because u was filed under its own label.
                const std::int64_t du = dist[u];
                for (std::int32_t a = g.start[u]; a < g.start[u + 1]; ++a) {
                    const std::int32_t v = g.head[a];
                    const std::int64_t nd = du + g.weight[a];
                    const std::int32_t before = dist[v];
                    // Skips offers at or beyond INF and offers above the label. An offer equal to
                    // the label falls through to the code below.
                    if (nd >= INF || nd > dist[v]) {
                        hooks.examined(v, g.weight[a], static_cast<std::int32_t>(du), before,
                                       no_change, contents);
                        continue;
                    }
                    // Reads the label before it is overwritten, so the relabel is counted as work
                    // only if v already had a finite label.
                    const bool finite = dist[v] != INF;
                    if (linked[v]) {
                        // Unlinks v from the bucket of its old label. For an equal offer that is
                        // bucket nd itself, so v moves to that bucket's tail.
                        unlink(v, static_cast<std::size_t>(dist[v]));
                        --in_buckets;
                    }
                    // v is appended whether or not it was linked. An equal offer to a node not in
                    // any bucket therefore files it again.
                    append(v, static_cast<std::size_t>(nd));
                    linked[v] = 1;
                    ++in_buckets;
                    // lower separates a true lowering from an equal offer. Only a lowering counts
                    // as a change for Trace and for the Recorder's predecessor.
                    const bool lower = nd < dist[v];
                    dist[v] = static_cast<std::int32_t>(nd);
                    hooks.relabelled(v, finite, lower);
                    hooks.examined(v, g.weight[a], static_cast<std::int32_t>(du), before,
                                   lower ? lowered : equal_offer, contents);
                }
                hooks.after_scan(contents);
            }
        }
    }
};

// One source counted and traced in the same run.
struct TallyAndTrace {
    // Each part keeps its own Pulse, so the stop predicate is asked by both parts, each on its own
    // 65536th scan.
    Tally tally;
    Trace trace;
    template <typename Contents>
    void scanned(std::int32_t u, const Contents& contents) {
        tally.scanned(u, contents);
        trace.scanned(u, contents);
    }
    void relabelled(std::int32_t v, bool counted, bool changed) {
        tally.relabelled(v, counted, changed);
        trace.relabelled(v, counted, changed);
    }
    template <typename Contents>
    void examined(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                  const Contents&) {}
    template <typename Contents>
    void after_scan(const Contents&) {}
};

// One source's search step by step (StepTrace): every step whole up to the limit, then a
// frame every `stride` steps, two neighbouring frames merged into one (and the stride
// doubled) whenever the frames grow past their limit.
struct Recorder {
    // The record being built. Its vectors grow in step with one another: taken, passed_over,
    // work_added and first gain one entry per kept step.
    StepTrace& out;
    // The live label row of the search. Hooks run after each label write, so reads through this
    // pointer see new values.
    const std::int32_t* label;
    const StepLimits& limits;
    // Only when n is at most the container limit are the container contents (box), arc rows and
    // snapshots recorded.
    bool small;
    Pulse pulse;
    bool arcs = false;                  // the arc steps of the present step are recorded
    std::vector<std::int64_t> scratch;  // the container, to compare with its last snapshot
    // The node being scanned. It becomes the predecessor of each node whose label it lowers.
    std::int32_t current = -1;
    std::vector<std::int32_t> known;  // each label as the record last saw it
    std::vector<std::int32_t> pred;
    std::vector<std::uint64_t> scans;
    // For the stack search this is the number of copies of the node on the stack. For the other
    // searches it is 1 while the node waits and 0 otherwise.
    std::vector<std::int64_t> entries;  // the node's entries in the container
    // dirty flags the nodes changed since the last frame, and dirty_nodes lists them once each, so
    // a frame stores only those nodes.
    std::vector<char> dirty;
    std::vector<std::int32_t> dirty_nodes;
    // Steps between frames after the full part. For example, full_steps 5000 gives a stride of 50
    // and a first frame at step 5050. Each merge doubles it.
    std::uint64_t stride;
    std::uint64_t next_frame;
    // Total count of numbers stored in all frames, five per node entry, checked against
    // limits.frame_numbers.
    std::size_t frame_numbers = 0;

    Recorder(StepTrace& trace, const std::int32_t* row, const StepLimits& l, std::int32_t n,
             const std::function<bool()>& stop)
        : out(trace),
          label(row),
          limits(l),
          small(n <= l.container_nodes),
          pulse{&stop},
          known(row, row + n + 1),
          pred(static_cast<std::size_t>(n) + 1, -1),
          scans(pred.size(), 0),
          entries(pred.size(), 0),
          dirty(pred.size(), 0),
          stride(std::max<std::uint64_t>(1, l.full_steps / 100)),
          next_frame(l.full_steps + stride) {
        // The source starts in the container before any scan, so it starts with one entry.
        entries[static_cast<std::size_t>(out.source)] = 1;
        if (small) {
            out.box.insert(out.box.end(), {out.source, 0});
            // box_first holds offsets into box, one more than the boxes recorded. This first box
            // is the container before step 1.
            out.box_first.assign({0, out.box.size()});
            out.arc_first.push_back(0);
            out.snapshot_first.push_back(0);
        }
    }

    // The container after an arc step: a new snapshot when it changed since the last one.
    template <typename Contents>
    void snapshot(const Contents& contents) {
        scratch.clear();
        contents(scratch);
        // snapshot_first always holds one more offset than there are snapshots. A size above 1
        // means a previous snapshot exists, and it spans from index last-1 to the end of snapshot.
        const std::size_t last = out.snapshot_first.size() - 1;
        // The four-iterator std::equal also compares lengths, so a shorter or longer container
        // counts as a change.
        const bool same = out.snapshot_first.size() > 1 &&
                          std::equal(scratch.begin(), scratch.end(),
                                     out.snapshot.begin() +
                                         static_cast<std::ptrdiff_t>(out.snapshot_first[last - 1]),
                                     out.snapshot.end());
        if (!same) {
            out.snapshot.insert(out.snapshot.end(), scratch.begin(), scratch.end());
            out.snapshot_first.push_back(out.snapshot.size());
        }
        // Gives every arc-step snapshot call an index into the snapshots. Unchanged contents share
        // the previous snapshot's index instead of storing it again.
        out.sub_snapshot.push_back(out.snapshot_first.size() - 2);
    }

    // Steps up to full_steps are recorded whole. After that only frames of the nodes that changed
    // are kept.
    bool keeping() const { return out.steps <= limits.full_steps; }

    void mark(std::int32_t v) {
        if (!dirty[static_cast<std::size_t>(v)]) {
            dirty[static_cast<std::size_t>(v)] = 1;
            dirty_nodes.push_back(v);
        }
    }

    template <typename Contents>
    void scanned(std::int32_t u, const Contents& contents) {
        pulse.beat();
        ++out.steps;
        current = u;
        const auto i = static_cast<std::size_t>(u);
        ++scans[i];
        // A scan uses up one stack copy of u. In the other containers the scan removes u, so its
        // entry count becomes 0.
        entries[i] = out.stack_entries ? entries[i] - 1 : 0;
        if (keeping()) {
            out.taken.push_back(u);
            out.passed_over.push_back(0);
            out.work_added.push_back(0);
            // Arc steps for a small network, whole steps while the rows stay within the limit.
            arcs = small && out.arcs.size() / 5 < limits.arc_rows &&
                   out.arc_first.size() == out.taken.size();
            if (arcs) {
                // The first snapshot of a step shows the container just after u was taken out.
                snapshot(contents);
            }
        } else {
            // Past the full part, u is marked so that its scan count reaches the next frame.
            mark(u);
        }
    }

    template <typename Contents>
    void examined(std::int32_t v, std::int32_t weight, std::int32_t du, std::int32_t before,
                  std::int32_t offer, const Contents& contents) {
        // Each arc row holds five numbers (head, weight, tail label, head label before, Offer),
        // followed by the container after that arc.
        if (keeping() && arcs) {
            out.arcs.insert(out.arcs.end(), {v, weight, du, before, offer});
            snapshot(contents);
        }
    }

    void relabelled(std::int32_t v, bool counted, bool changed) {
        const auto i = static_cast<std::size_t>(v);
        // out.work adds up over the whole run, kept or not, so every frame carries the running
        // total.
        out.work += counted ? 1 : 0;
        const std::int32_t old = known[i];
        known[i] = label[i];
        if (changed) {
            // An equal offer (changed false) keeps the old predecessor, even though the node is
            // moved in its container.
            pred[i] = current;
        }
        entries[i] = out.stack_entries ? entries[i] + 1 : 1;
        if (keeping()) {
            out.work_added.back() += counted ? 1 : 0;
            // Stored as (node, label before, label after) triples. first marks where each step's
            // triples end.
            out.relax.insert(out.relax.end(), {v, old, label[i]});
        } else {
            mark(v);
        }
    }

    template <typename Contents>
    void after_scan(const Contents& contents) {
        if (keeping()) {
            // The end index is taken in triples, which is why relax.size() is divided by 3.
            out.first.push_back(out.relax.size() / 3);
            if (arcs) {
                out.arc_first.push_back(out.arcs.size() / 5);
                arcs = false;
            }
            if (small) {
                // The container is recorded after every kept step of a small network, so box_first
                // gains one offset per step.
                contents(out.box);
                out.box_first.push_back(out.box.size());
            }
        } else if (out.steps >= next_frame) {
            // Frames are taken only at step boundaries, the first scan end at or past next_frame,
            // so a frame can land a little after its target step.
            add_frame();
        }
    }

    void add_frame() {
        // Holds the step and total work at this point, and the five numbers of every node changed
        // since the previous frame.
        Frame frame{out.steps, out.work, {}};
        for (const std::int32_t v : dirty_nodes) {
            const auto i = static_cast<std::size_t>(v);
            frame.nodes.insert(
                frame.nodes.end(),
                {v, known[i], pred[i], static_cast<std::int64_t>(scans[i]), entries[i]});
            dirty[i] = 0;
        }
        dirty_nodes.clear();
        frame_numbers += frame.nodes.size();
        out.frames.push_back(std::move(frame));
        // The next frame is one stride after this one. A merge below doubles the stride only for
        // the frames after that.
        next_frame = out.steps + stride;
        // The limit is either 400 frames or the total count of stored numbers, whichever is
        // reached first.
        if (out.frames.size() > 400 || frame_numbers > limits.frame_numbers) {
            merge_frames();
        }
    }

    // Every two neighbouring frames become one: the later one's step, with the nodes of both
    // (the later state where a node changed in both).
    void merge_frames() {
        std::vector<Frame> merged;
        frame_numbers = 0;
        for (std::size_t f = 0; f < out.frames.size(); f += 2) {
            // With an odd count, the last frame has no partner and is kept as it is.
            if (f + 1 == out.frames.size()) {
                merged.push_back(std::move(out.frames[f]));
            } else {
                // The pair takes the later frame's step and work. A node in both frames keeps the
                // later frame's numbers.
                Frame both = std::move(out.frames[f + 1]);
                // Sized n+1 and indexed by node, to find the nodes that the later frame already
                // holds.
                std::vector<char> seen_later(known.size(), 0);
                for (std::size_t e = 0; e < both.nodes.size(); e += 5) {
                    seen_later[static_cast<std::size_t>(both.nodes[e])] = 1;
                }
                const std::vector<std::int64_t>& earlier = out.frames[f].nodes;
                for (std::size_t e = 0; e < earlier.size(); e += 5) {
                    if (!seen_later[static_cast<std::size_t>(earlier[e])]) {
                        both.nodes.insert(both.nodes.end(), earlier.begin() + e,
                                          earlier.begin() + e + 5);
                    }
                }
                merged.push_back(std::move(both));
            }
            frame_numbers += merged.back().nodes.size();
        }
        out.frames = std::move(merged);
        // Doubling the stride halves how often frames come from now on, which matches the halved
        // frame count.
        stride *= 2;
    }

    void finish() {
        // Adds a closing frame so the record ends at the last step. A run that never left the full
        // part needs none, because every step is already kept.
        if (!keeping() && (out.frames.empty() || out.frames.back().step != out.steps)) {
            add_frame();
        }
    }
};

// Runs `search` from every chosen source on a fresh row each; the traced source's run also
// records its last changes (for every source: once more from the traced source).
template <typename Search>
void count_search(Search& search, std::int32_t n, std::int32_t source, std::int32_t traced,
                  const std::function<bool()>& stop, NodeCounts& counts) {
    // One row of n+1 labels, reused for each source. fresh_row resets it to INF with the start
    // node at 0.
    std::vector<std::int32_t> row(static_cast<std::size_t>(n) + 1);
    const auto fresh_row = [&](std::int32_t s) {
        std::fill(row.begin(), row.end(), INF);
        row[static_cast<std::size_t>(s)] = 0;
    };
    // These templates are copied for each run. Each copy shares the count arrays but has its own
    // Pulse and, for Trace, its own step count from 0.
    const Tally tally{counts.scans.data(), counts.work.data(), {&stop}};
    const Trace trace{counts.last_change.data(), 0, {&stop}};
    // A chosen source is counted and traced in one run, and the traced argument is then ignored.
    if (source != 0) {
        TallyAndTrace both{tally, trace};
        fresh_row(source);
        search.run(source, row.data(), both);
        counts.traced_steps = both.trace.step;
        return;
    }
    for (std::int32_t s = 1; s <= n; ++s) {
        // The stop predicate is also asked between sources, because a small network can finish a
        // whole run in fewer than 65536 scans.
        if (stop()) {
            throw Interrupted();
        }
        Tally each = tally;
        fresh_row(s);
        search.run(s, row.data(), each);
    }
    // The traced run only records last changes, so it adds nothing to the tallies from the loop
    // above.
    Trace traced_run = trace;
    fresh_row(traced);
    search.run(traced, row.data(), traced_run);
    counts.traced_steps = traced_run.step;
}

// What recording a Floyd-Warshall table keeps besides the steps of the traced row: the
// predecessor matrix (pred[i][j]: the node before j on the path from i found so far, -1 none)
// and, for a small network, every lowered entry and the traced row's entries one at a time.
struct TableRecord {
    StepTrace& out;
    // A flat (n+1) by (n+1) table indexed stride*i+j, matching the distance table, with -1 where
    // there is no path yet.
    std::vector<std::int32_t> pred;
    bool small = false;
};

// plain_fw.cpp's loops on the (n+1) x (n+1) table, with the count of each row and middle
// node kept apart. fwa skips a row whose D[i][k] is INF and counts a lowered entry; fwg goes
// through every row and counts a sum of finite legs below C[i][j] or a C[i][j] of INF. With a
// record, every row goes through the traced row's loop, which also keeps the predecessors.
template <bool generous>
void count_floyd_warshall(std::int32_t* d, std::int32_t n, std::int32_t source, std::int32_t traced,
                          const std::function<bool()>& stop, NodeCounts& counts,
                          TableRecord* record = nullptr) {
    // The table is read as unsigned values, so INF compares above every finite entry, and the sums
    // stay in 32-bit unsigned arithmetic.
    constexpr std::uint32_t unsigned_inf = INF;
    auto* const t = reinterpret_cast<std::uint32_t*>(d);
    const std::size_t stride = static_cast<std::size_t>(n) + 1;
    // When source is 0 every row counts. Otherwise only the source row feeds scans and work.
    const auto chosen = [&](std::size_t i) {
        return source == 0 || i == static_cast<std::size_t>(source);
    };
    // The middle node k is the outer loop. Each row's pass over k is one step, so the traced row
    // takes exactly n steps.
    for (std::size_t k = 1; k < stride; ++k) {
        if (stop()) {
            throw Interrupted();
        }
        const std::uint32_t* const row_k = t + stride * k;
        for (std::size_t i = 1; i < stride; ++i) {
            // A middle node of a large table takes long: the stop is asked every 256 rows too.
            if ((i & 0xff) == 0 && stop()) {
                throw Interrupted();
            }
            std::uint32_t* const row_i = t + stride * i;
            const std::uint32_t dik = row_i[k];
            const bool traced_row = i == static_cast<std::size_t>(traced);
            // Steps are written only when a record exists and this row is the traced one. Other
            // rows in a record run only update predecessors and cells.
            StepTrace* const steps = record != nullptr && traced_row ? &record->out : nullptr;
            const bool arcs = steps != nullptr && record->small;
            // For fwa, a row with D[i][k] INF cannot be lowered through k. The traced row still
            // records the step, marked as passed over and with no work.
            if (!generous && dik == unsigned_inf) {
                if (steps != nullptr) {
                    steps->taken.push_back(static_cast<std::int32_t>(k));
                    steps->passed_over.push_back(1);
                    steps->work_added.push_back(0);
                    steps->first.push_back(steps->relax.size() / 3);
                    if (arcs) {
                        steps->arc_first.push_back(steps->arcs.size() / 5);
                    }
                }
                continue;
            }
            std::uint32_t count = 0;
            // The traced row takes this loop even without a record, because only this loop writes
            // last_change.
            if (traced_row || record != nullptr) {
                for (std::size_t j = 1; j < stride; ++j) {
                    const std::uint32_t sum = dik + row_k[j];
                    const bool legs = dik != unsigned_inf && row_k[j] != unsigned_inf;
                    // fwg lowers on the unsigned comparison alone, while fwa needs both legs
                    // finite. count applies its own rule, on which the two programs differ.
                    const bool lower = generous ? sum < row_i[j] : legs && sum < row_i[j];
                    // For fwg a finite sum counts when it lowers the entry or when the entry is
                    // INF. For fwa, the generous term is always false.
                    count += legs && (sum < row_i[j] || (generous && row_i[j] == unsigned_inf));
                    if (arcs) {
                        steps->arcs.insert(
                            steps->arcs.end(),
                            {static_cast<std::int32_t>(j), static_cast<std::int32_t>(dik),
                             static_cast<std::int32_t>(row_k[j]),
                             static_cast<std::int32_t>(row_i[j]), lower ? 1 : 0});
                    }
                    if (lower) {
                        if (record != nullptr) {
                            std::int32_t& before = record->pred[stride * i + j];
                            // The new predecessor of j on the path from i is j's predecessor on
                            // the path from k, since the path now runs i..k..j.
                            before = record->pred[stride * k + j];
                            if (steps != nullptr) {
                                steps->relax.insert(steps->relax.end(),
                                                    {static_cast<std::int32_t>(j),
                                                     static_cast<std::int32_t>(row_i[j]),
                                                     static_cast<std::int32_t>(sum)});
                                // tree_relax runs parallel to relax, one entry per triple, holding
                                // the predecessor that the lowering set.
                                steps->tree_relax.push_back(before);
                            }
                            if (record->small) {
                                record->out.cells.insert(
                                    record->out.cells.end(),
                                    {static_cast<std::int32_t>(i), static_cast<std::int32_t>(j),
                                     static_cast<std::int32_t>(sum)});
                            }
                        }
                        row_i[j] = sum;
                        if (traced_row) {
                            // Here the step is the middle node's number, so the traced row's last
                            // changes lie between 1 and n.
                            counts.last_change[j] = k;
                        }
                    }
                }
                if (steps != nullptr) {
                    steps->taken.push_back(static_cast<std::int32_t>(k));
                    steps->passed_over.push_back(0);
                    steps->work_added.push_back(count);
                    steps->first.push_back(steps->relax.size() / 3);
                    steps->work += count;
                    if (arcs) {
                        steps->arc_first.push_back(steps->arcs.size() / 5);
                    }
                }
            } else if (!generous) {
                for (std::size_t j = 1; j < stride; ++j) {
                    const std::uint32_t sum = dik + row_k[j];
                    const bool lower = row_k[j] != unsigned_inf && sum < row_i[j];
                    // The branch-free form of fwa's rule, taken when no record or traced row needs
                    // the details. dik is finite here because INF rows were skipped above.
                    count += lower;
                    row_i[j] = lower ? sum : row_i[j];
                }
            } else {
                for (std::size_t j = 1; j < stride; ++j) {
                    const std::uint32_t sum = dik + row_k[j];
                    if (dik != unsigned_inf && row_k[j] != unsigned_inf &&
                        (sum < row_i[j] || row_i[j] == unsigned_inf)) {
                        ++count;
                    }
                    if (sum < row_i[j]) {
                        row_i[j] = sum;
                    }
                }
            }
            if (chosen(i)) {
                // Counts go to the middle node k, not to row i: a node's work is what it did as
                // the middle node.
                ++counts.scans[k];
                counts.work[k] += count;
            }
        }
        if (record != nullptr && record->small) {
            // After each middle node the end of its cells is marked in triples, so cell_first
            // gains one offset per k.
            record->out.cell_first.push_back(record->out.cells.size() / 3);
        }
    }
    // Each row's pass is one step per middle node, so a traced row takes exactly n steps.
    counts.traced_steps = static_cast<std::uint64_t>(n);
}

// Feeds the arcs in file order between begin_network and prepare_run, the same sequence for every
// port.
template <typename Module>
void load(Module& module, const NetworkArcs& network) {
    module.begin_network(network.problem.n, network.problem.m);
    for (const Arc& arc : network.arcs) {
        module.take_arc(arc);
    }
    module.prepare_run();
}

// Loads `network` into `program`'s plain port and hands its search to `search` (the four
// searches) or its starting table, nodes 0..n by 0..n, to `table` (Floyd-Warshall, with
// std::true_type for fwg's rule). Throws InputError when the port refuses the network.
template <typename OnSearch, typename OnTable>
void with_program(const std::string& program, const NetworkArcs& network, OnSearch&& search_fn,
                  OnTable&& table_fn) {
    // Each search holds a reference to its module's graph, so it is handed to search_fn while the
    // module is still in scope and must not be kept afterwards.
    const std::int32_t n = network.problem.n;
    if (program == "spheap") {
        plain::SpheapModule module;
        load(module, network);
        HeapSearch search{module.graph, {}};
        search_fn(search);
    } else if (program == "bf") {
        plain::BfModule module;
        load(module, network);
        QueueSearch search(module.graph);
        search_fn(search);
    } else if (program == "pape") {
        plain::PapeModule module;
        load(module, network);
        StackSearch search{module.graph, {}};
        search_fn(search);
    } else if (program == "spdial") {
        plain::SpdialModule module(SpdialVariant::root);
        load(module, network);
        // The bucket search's c is read from the loaded module's checks, so the initial bucket
        // count matches that port.
        BucketSearch search(module.graph, module.checks.c);
        search_fn(search);
    } else if (program == "fwa") {
        plain::FwaModule module;
        load(module, network);
        DistanceTable table = make_inf_table(n);
        for (const fwa::Edge& e : module.list.edges) {
            // When a tail and head pair appears more than once, the later arc in the edge list
            // overwrites the entry.
            table.row(e.tail)[e.head] = e.weight;
        }
        for (std::int32_t v = 1; v <= n; ++v) {
            // The diagonal is set after the arcs, so a self-loop's weight is replaced by 0.
            table.row(v)[v] = 0;
        }
        table_fn(table.entries.data(), std::false_type{});
    } else if (program == "fwg") {
        plain::FwgModule module;
        load(module, network);
        // A copy, so the search lowers entries in this table while base_table stays as loaded.
        DistanceTable table = module.base_table;
        table_fn(table.entries.data(), std::true_type{});
    } else {
        // An unknown name is a caller error (std::invalid_argument), not an input error.
        throw std::invalid_argument("no instrumented copy of " + program);
    }
}

}  // namespace

const std::vector<std::string>& explained_programs() {
    // Built once on first use and returned by reference, so callers can keep the reference.
    static const std::vector<std::string> names = {"spheap", "bf", "pape", "spdial", "fwa", "fwg"};
    return names;
}

bool floyd_warshall(const std::string& program) {
    return program == "fwa" || program == "fwg";
}

std::string container_of(const std::string& program) {
    if (program == "spheap") {
        return "heap";
    }
    if (program == "bf") {
        return "queue";
    }
    if (program == "pape") {
        return "stack";
    }
    // Anything other than the three searches above maps to "buckets", including fwa and fwg.
    return "buckets";
}

NetworkArcs read_network_arcs(const std::string& path, const std::function<bool()>& stop) {
    std::error_code ec;
    // Uses the error_code overload so a missing or unreadable path gives a status rather than an
    // exception. exists then reports false.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        throw InputError("cannot open network file '" + path + "': no such file");
    }
    if (!fs::is_regular_file(status)) {
        // A FIFO would block the open for ever; a folder or a device is no network either.
        throw InputError("cannot read network file '" + path + "': not a regular file");
    }
    std::unique_ptr<io::InflatingBuffer> buffer;
    try {
        buffer = std::make_unique<io::InflatingBuffer>(path);
    } catch (const std::runtime_error& e) {
        // Reports a failure to open the stream as an InputError, naming the file.
        throw InputError("cannot open network file '" + path + "': " + e.what());
    }
    std::istream in(buffer.get());
    NetworkSource source{in, path};
    NetworkArcs network;
    network.problem = read_problem_line(source);
    io::MisreadLines misread;
    // The callback runs once per arc line. The first node outside 0..n stops the read with the
    // file and line number.
    io::read_arc_lines_noting(source, misread, [&](const Arc& arc) {
        for (const std::int32_t node : {arc.tail, arc.head}) {
            if (node > network.problem.n) {
                throw InputError(source.path + ", line " + std::to_string(source.line_number) +
                                 ": node " + std::to_string(node) + " is outside 0.." +
                                 std::to_string(network.problem.n));
            }
        }
        // A large file takes seconds to read: a stop signal is heard within a million lines.
        if ((network.arcs.size() & 0xfffff) == 0xfffff && stop()) {
            throw Interrupted();
        }
        // Arcs are kept in file order, which is the order load later passes to a port.
        network.arcs.push_back(arc);
    });
    // Errors from the inflating buffer surface only through error(), so it is checked after
    // reading.
    if (!buffer->error().empty()) {
        throw InputError(path + ": " + buffer->error());
    }
    // Lines that were read but misread do not stop the read. They become a warning carried with
    // the network.
    network.warning = io::misread_warning(path, misread);
    return network;
}

std::uint64_t count_bytes(const std::string& program, const NetworkArcs& network, bool recording) {
    // Here n is the node count plus one, the size of every per-node array. A negative node count
    // is treated as 0.
    const auto n = static_cast<std::uint64_t>(std::max(network.problem.n, 0)) + 1;
    const std::uint64_t m = network.arcs.size();
    if (floyd_warshall(program)) {
        // fwa: its arc list and the table; fwg: the base table and its copy.
        const std::uint64_t table = 4 * n * n;
        return (program == "fwa" ? table + 12 * m : 2 * table) + (recording ? table : 0) + 24 * n;
    }
    // The port's lists and their arrays (grown by doubling), the CSR arrays, the row, and the
    // search's own arrays.
    std::uint64_t bytes = 56 * n + 24 * m;
    if (program == "spheap") {
        // spheap may push one 8-byte entry per lowering, so its heap is bounded by one entry per
        // arc.
        bytes += 8 * m;
    } else if (program == "bf") {
        // bf adds the ring (4 bytes) and the queued flag (1 byte) per node.
        bytes += 5 * n;
    } else if (program == "pape") {
        // pape's stack takes 4 bytes for each possible push, at most one per arc.
        bytes += 4 * m;
    } else {
        // n * C + 1 buckets, two ends each; C the square root of the largest weight.
        std::int64_t largest = 0;
        for (const Arc& arc : network.arcs) {
            // Only arcs whose tail lies in 1..n count toward the largest weight.
            if (arc.tail >= 1 && arc.tail <= network.problem.n) {
                largest = std::max<std::int64_t>(largest, arc.weight);
            }
        }
        // For example, a largest weight of 100 gives c = 10, and with n = 1001 the buckets take
        // 8*(10010+1) = 80088 bytes.
        const auto c = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(largest)));
        bytes += 8 * (n * c + 1) + 13 * n;
    }
    // Recording adds 48 bytes per node for the Recorder's per-node vectors and the trace's rows.
    return bytes + (recording ? 48 * n : 0);
}

NodeCounts count_work(const std::string& program, const NetworkArcs& network, std::int32_t source,
                      std::int32_t traced, const std::function<bool()>& stop) {
    const std::int32_t n = network.problem.n;
    // Every per-node vector has n+1 entries so that nodes can index it directly.
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    NodeCounts counts;
    counts.program = program;
    counts.scans.assign(nodes, 0);
    counts.work.assign(nodes, 0);
    counts.last_change.assign(nodes, 0);
    with_program(
        program, network,
        [&](auto& search) { count_search(search, n, source, traced, stop, counts); },
        [&](std::int32_t* table, auto generous) {
            // The generous tag's value picks the template, so fwa and fwg each get their own loop
            // at compile time.
            count_floyd_warshall<decltype(generous)::value>(table, n, source, traced, stop, counts);
        });
    return counts;
}

StepTrace record_steps(const std::string& program, const NetworkArcs& network, std::int32_t source,
                       const StepLimits& limits, const std::function<bool()>& stop) {
    const std::int32_t n = network.problem.n;
    const std::size_t nodes = static_cast<std::size_t>(n) + 1;
    StepTrace trace;
    trace.program = program;
    trace.source = source;
    // Only pape's stack can hold a node several times, so only there are entries counted as
    // copies.
    trace.stack_entries = program == "pape";
    std::vector<std::int32_t> row(nodes, INF);
    row[static_cast<std::size_t>(source)] = 0;
    // The start row is all INF except the source. For Floyd-Warshall it is replaced below with the
    // table's source row.
    trace.start = row;
    with_program(
        program, network,
        [&](auto& search) {
            // Built after the port is loaded, on the same row the search lowers, so the Recorder
            // reads every new label.
            Recorder recorder(trace, row.data(), limits, n, stop);
            search.run(source, row.data(), recorder);
            // Must follow the run to close the frames with the last step.
            recorder.finish();
            trace.labels = row;
        },
        [&](std::int32_t* table, auto generous) {
            // Counts only for the call's sake: the table path keeps its result in trace, and these
            // are dropped.
            NodeCounts counts;
            counts.scans.assign(nodes, 0);
            counts.work.assign(nodes, 0);
            counts.last_change.assign(nodes, 0);
            const std::int32_t* start = table + nodes * static_cast<std::size_t>(source);
            trace.start.assign(start, start + nodes);
            // Before the first middle node each entry of an arc has its tail as predecessor.
            TableRecord record{trace, std::vector<std::int32_t>(nodes * nodes, -1),
                               n <= limits.container_nodes};
            // Starting predecessors are the tails of finite off-diagonal entries. The diagonal and
            // INF entries stay -1.
            for (std::size_t i = 1; i < nodes; ++i) {
                for (std::size_t j = 1; j < nodes; ++j) {
                    if (i != j && table[nodes * i + j] != INF) {
                        record.pred[nodes * i + j] = static_cast<std::int32_t>(i);
                    }
                    if (record.small) {
                        // A small network's starting table is kept row by row for nodes 1..n, as
                        // n*n values without row or column 0.
                        trace.matrix.push_back(table[nodes * i + j]);
                    }
                }
            }
            const std::int32_t* tree =
                record.pred.data() + nodes * static_cast<std::size_t>(source);
            // The source's predecessor row before any middle node, for comparison with the final
            // tree.
            trace.tree_start.assign(tree, tree + nodes);
            if (record.small) {
                trace.arc_first.push_back(0);
                trace.cell_first.push_back(0);
            }
            // Passing the source as both source and traced restricts counting and steps to the
            // source row, while the record still follows every row.
            count_floyd_warshall<decltype(generous)::value>(table, n, source, source, stop, counts,
                                                            &record);
            trace.steps = static_cast<std::uint64_t>(n);
            const std::int32_t* labels = table + nodes * static_cast<std::size_t>(source);
            trace.labels.assign(labels, labels + nodes);
            trace.tree.assign(tree, tree + nodes);
        });
    return trace;
}

std::vector<std::pair<std::uint64_t, std::int64_t>> not_final_by_step(const NodeCounts& counts) {
    // Node 0 is left out. A node that never changed keeps step 0 and so counts as final from the
    // start.
    std::vector<std::uint64_t> changes(counts.last_change.begin() + 1, counts.last_change.end());
    std::sort(changes.begin(), changes.end());
    std::vector<std::pair<std::uint64_t, std::int64_t>> points;
    // Counts the nodes whose last change comes after the given step, using a binary search in the
    // sorted steps.
    const auto not_final_after = [&](std::uint64_t step) {
        return static_cast<std::int64_t>(changes.end() -
                                         std::upper_bound(changes.begin(), changes.end(), step));
    };
    // The first point gives, at step 0, the number of nodes whose label will still change.
    points.emplace_back(0, not_final_after(0));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // One point per distinct nonzero step, taken at its last occurrence. For example, last
        // changes [0,3,3,7] give (0,3), (3,1), (7,0).
        if (changes[i] > 0 && (i + 1 == changes.size() || changes[i + 1] != changes[i])) {
            points.emplace_back(changes[i], not_final_after(changes[i]));
        }
    }
    return points;
}

}  // namespace apsp::compare::explain
