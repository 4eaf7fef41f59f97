// The plain FIFO and LIFO label-correcting searches: a ring of n + 1 nodes (a node stands in
// the queue at most once) with a byte of in-queue flag per node, and a std::vector used as a
// stack, each made once per pass and empty after every source.
#include <vector>

#include "algorithms/plain/plain_passes.h"

namespace apsp::plain {

void bf_pass(const Csr& graph, DistanceTable& table, std::uint32_t& work_counter) {
    // The ring has n + 1 slots. A node enters only while its flag is clear, so at most n nodes
    // wait at once and back never runs over front.
    const std::size_t size = static_cast<std::size_t>(graph.n) + 1;
    std::vector<std::int32_t> ring(size);
    std::vector<char> queued(size, 0);
    std::uint32_t improvements = 0;
    for (std::int32_t s = 1; s <= graph.n; ++s) {
        std::int32_t* const label = table.row(s);
        std::size_t front = 0;
        std::size_t back = 0;
        std::size_t length = 0;
        // The ring is empty after every source, so each source can start writing at slot 0 without
        // reading a stale slot.
        ring[back] = s;
        back = (back + 1) % size;
        ++length;
        queued[s] = 1;
        while (length > 0) {
            const std::int32_t u = ring[front];
            front = (front + 1) % size;
            --length;
            // The flag is cleared as u leaves, so a later improvement of u puts it back in the
            // ring.
            queued[u] = 0;
            const std::int32_t du = label[u];
            if (du == INF) {
                continue;
            }
            for (std::int32_t a = graph.start[u]; a < graph.start[u + 1]; ++a) {
                const std::int32_t v = graph.head[a];
                // The sum is formed in 64 bits from two 32-bit values, so it cannot wrap.
                const std::int64_t candidate = std::int64_t{du} + graph.weight[a];
                if (candidate < label[v]) {
                    // The candidate is below label[v], which is an int32, so narrowing it back is
                    // exact.
                    label[v] = static_cast<std::int32_t>(candidate);
                    ++improvements;
                    // Every strict improvement is counted, but v joins the ring only if it is not
                    // already waiting. A waiting v is examined later with whatever label it then
                    // holds.
                    if (!queued[v]) {
                        queued[v] = 1;
                        ring[back] = v;
                        back = (back + 1) % size;
                        ++length;
                    }
                }
            }
        }
    }
    work_counter += improvements;
}

void pape_pass(const Csr& graph, DistanceTable& table, std::uint32_t& work_counter) {
    std::vector<std::int32_t> stack;
    std::uint32_t improvements = 0;
    for (std::int32_t s = 1; s <= graph.n; ++s) {
        std::int32_t* const label = table.row(s);
        // The stack is made once per pass and is empty after each source, so its capacity carries
        // over between sources.
        stack.push_back(s);
        while (!stack.empty()) {
            const std::int32_t u = stack.back();
            stack.pop_back();
            const std::int32_t du = label[u];
            if (du == INF) {
                continue;
            }
            for (std::int32_t a = graph.start[u]; a < graph.start[u + 1]; ++a) {
                const std::int32_t v = graph.head[a];
                const std::int64_t candidate = std::int64_t{du} + graph.weight[a];
                if (candidate < label[v]) {
                    label[v] = static_cast<std::int32_t>(candidate);
                    ++improvements;
                    // Unlike the ring, v is pushed at every improvement, even when already on the
                    // stack. Each copy reads v's label at the moment it is popped.
                    stack.push_back(v);
                }
            }
        }
    }
    work_counter += improvements;
}

// These overloads build the compressed rows again on every call before running the search.
void bf_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    bf_pass(make_csr(store), table, work_counter);
}

void pape_pass(const AdjacencyLists& store, DistanceTable& table, std::uint32_t& work_counter) {
    pape_pass(make_csr(store), table, work_counter);
}

}  // namespace apsp::plain
