// SpatialGrid: the broad phase. Items (small integer ids) are filed by their bounds into the
// cubic cells they touch, so a query looks only at what is near. Items too large for a few
// dozen cells (floors, a level-wide zone) are kept in one list that every query sees.
// Moving an item within its cells costs nothing; memory of cells is kept for reuse.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/physics/Shapes.h"

namespace gym {

class SpatialGrid {
public:
    static constexpr uint64_t kMaxCellsPerItem = 64;

    explicit SpatialGrid(float cellSize = 4.0f);

    float CellSize() const { return m_cellSize; }
    // Changes the cell size and refiles every item. [> 0, world units]
    void SetCellSize(float cellSize);

    // Files the item under new bounds (first time: adds it).
    void Place(uint32_t id, const Aabb& bounds);
    void Remove(uint32_t id);
    void Clear();
    bool Contains(uint32_t id) const { return id < m_items.size() && m_items[id].placed; }
    // The bounds an item was last placed with (for an item that Contains).
    const Aabb& Bounds(uint32_t id) const { return m_items[id].bounds; }

    // Calls visit(id) once for every item whose cells meet the bounds (a superset of the items
    // whose bounds overlap them).
    template <class Fn>
    void Query(const Aabb& bounds, Fn&& visit) const;

private:
    struct Range {
        int32_t lo[3] = {0, 0, 0};
        int32_t hi[3] = {-1, -1, -1};

        friend bool operator==(const Range&, const Range&) = default;
        uint64_t    CellCount() const {
               return uint64_t(hi[0] - lo[0] + 1) * uint64_t(hi[1] - lo[1] + 1) * uint64_t(hi[2] - lo[2] + 1);
        }
    };
    struct Item {
        Aabb     bounds;
        Range    range;
        bool     placed = false;
        bool     large  = false;
        uint32_t place  = 0; // index in m_large or m_placed
    };

    Range           RangeOf(const Aabb& bounds) const;
    static uint64_t Key(int32_t x, int32_t y, int32_t z);
    void            File(uint32_t id, Item& item);
    void            Unfile(uint32_t id, Item& item);
    static void     EraseFrom(std::vector<uint32_t>& list, uint32_t id);

    float                                  m_cellSize;
    float                                  m_inverse;
    std::vector<Item>                      m_items;
    std::unordered_map<uint64_t, uint32_t> m_cellIndex; // cell key -> m_cells index
    std::vector<std::vector<uint32_t>>     m_cells;
    std::vector<uint32_t>                  m_large;
    std::vector<uint32_t>                  m_placed; // every placed item, for wide queries
    mutable std::vector<uint32_t>          m_seen;   // per item: the query that last saw it
    mutable uint32_t                       m_query = 0;
};

template <class Fn>
void SpatialGrid::Query(const Aabb& bounds, Fn&& visit) const {
    const Range r = RangeOf(bounds);
    if (r.CellCount() > kMaxCellsPerItem) {
        for (const uint32_t id : m_placed) visit(id);
        return;
    }
    if (++m_query == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0u);
        m_query = 1;
    }
    if (m_seen.size() < m_items.size()) m_seen.resize(m_items.size(), 0u);
    for (const uint32_t id : m_large) visit(id);
    for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
            for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                const auto it = m_cellIndex.find(Key(x, y, z));
                if (it == m_cellIndex.end()) continue;
                for (const uint32_t id : m_cells[it->second]) {
                    if (m_seen[id] == m_query) continue;
                    m_seen[id] = m_query;
                    visit(id);
                }
            }
        }
    }
}

} // namespace gym
