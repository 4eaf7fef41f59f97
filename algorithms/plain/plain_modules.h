// The plain ports as algorithm modules, for the plain-* programs: each reads the network
// into the same store as the suite's module of the same name, rejects the same input before
// the clock starts, and runs its plain pass on the same table supply.
#pragma once

#include <cstdint>
#include <sstream>

#include "algorithms/bf.h"
#include "algorithms/fwa.h"
#include "algorithms/fwg.h"
#include "algorithms/plain/plain_passes.h"
#include "algorithms/spdial.h"
#include "algorithms/spheap.h"
#include "harness/run_benchmark.h"

namespace apsp::plain {

// Every plain-* program: `NAME FILE COUNT`, the file used as given, the short report.
inline constexpr RunProfile profile{FrontEnd::arguments, "", ReportForm::short_form};

struct SpheapModule final : AlgorithmModule {
    EdgeLists lists;
    Csr graph;

    void begin_network(std::int32_t n, std::int32_t) override {
        lists.assign(n + std::size_t{1}, {});
    }
    void take_arc(const Arc& arc) override { add_edge(lists, arc.tail, arc.head, arc.weight); }
    void prepare_run() override { graph = make_csr(lists); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        plain::spheap_pass(graph, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

struct BfModule final : AlgorithmModule {
    AdjacencyLists store;
    Csr graph;

    void begin_network(std::int32_t n, std::int32_t) override { store = make_adjacency_lists(n); }
    void take_arc(const Arc& arc) override { add_arc(store, arc.tail, arc.head, arc.weight); }
    void prepare_run() override { graph = make_csr(store); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        plain::bf_pass(graph, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

struct PapeModule final : AlgorithmModule {
    AdjacencyLists store;
    Csr graph;

    void begin_network(std::int32_t n, std::int32_t) override { store = make_adjacency_lists(n); }
    void take_arc(const Arc& arc) override { add_arc(store, arc.tail, arc.head, arc.weight); }
    void prepare_run() override { graph = make_csr(store); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        plain::pape_pass(graph, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

// The suite's bucket module without its console lines: C is derived and checked by it, the
// pass is the plain one.
struct SpdialModule final : AlgorithmModule {
    std::ostringstream unused_trace;
    apsp::SpdialModule checks;
    Csr graph;  // built by prepare_run

    explicit SpdialModule(SpdialVariant variant) : checks(variant, unused_trace) {}

    void begin_network(std::int32_t n, std::int32_t m) override { checks.begin_network(n, m); }
    void take_arc(const Arc& arc) override {
        add_arc(checks.store, arc.tail, arc.head, arc.weight);
    }
    void prepare_run() override {
        checks.prepare_run();
        graph = make_csr(checks.store);
    }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        plain::spdial_pass(graph, checks.c, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::inf_zero_diagonal; }
};

struct FwaModule final : AlgorithmModule {
    fwa::ArcList list;

    void begin_network(std::int32_t, std::int32_t m) override { list = fwa::make_arc_list(m); }
    void take_arc(const Arc& arc) override {
        fwa::record_edge(list, arc.tail, arc.head, arc.weight);
    }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        plain::fwa_pass(list, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::all_inf; }
};

struct FwgModule final : AlgorithmModule {
    DistanceTable base_table;

    void begin_network(std::int32_t n, std::int32_t) override { base_table = make_inf_table(n); }
    void take_arc(const Arc& arc) override {
        set_base_arc(base_table, arc.tail, arc.head, arc.weight);
    }
    void prepare_run() override { set_base_diagonal(base_table); }
    void run_pass(DistanceTable& table, std::uint32_t& work_counter) override {
        plain::fwg_pass(base_table, table, work_counter);
    }
    TableSupply table_supply() const override { return TableSupply::none; }
};

}  // namespace apsp::plain
