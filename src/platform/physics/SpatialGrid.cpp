/*
 * Files the ids of bounding boxes under the grid cells they touch. Place converts bounds to a cell
 * range and refiles an id only when that range changes. An id goes into the list of each cell in
 * its range or, when it covers too many, into one list of large items. File and Unfile keep these
 * lists and the list of placed ids in step, relying on the range stored in the item.
 */
#include "platform/physics/SpatialGrid.h"

#include <cmath>

namespace gym {

namespace {
// Cell coordinates are clamped to 21 bits each so that a key packs into 64 bits; far-away
// items share the edge cells, which stays correct (queries see a superset).
constexpr int32_t kCellLimit = (1 << 20) - 1;
constexpr size_t  kCellRoom  = 16;

int32_t CellCoordinate(float value, float inverse) {
    const float cell = std::floor(value * inverse);
    if (!(cell > -float(kCellLimit))) return -kCellLimit; // also NaN
    if (cell > float(kCellLimit)) return kCellLimit;
    return static_cast<int32_t>(cell);
}
} // namespace

SpatialGrid::SpatialGrid(float cellSize) : m_cellSize(1.0f), m_inverse(1.0f) { SetCellSize(cellSize); }

void SpatialGrid::SetCellSize(float cellSize) {
    if (!(cellSize > 1e-3f) || !std::isfinite(cellSize)) cellSize = 4.0f;
    m_cellSize                         = cellSize;
    m_inverse                          = 1.0f / cellSize;
    // A copy, because Unfile and File reorder m_placed during the loop.
    const std::vector<uint32_t> placed = m_placed;
    for (const uint32_t id : placed) {
        Item& item = m_items[id];
        // Unfile reads the old range to find the lists holding the id, so the new range must wait
        // until after it.
        Unfile(id, item);
        item.range = RangeOf(item.bounds);
        File(id, item);
    }
}

SpatialGrid::Range SpatialGrid::RangeOf(const Aabb& bounds) const {
    Range r;
    for (int i = 0; i < 3; ++i) {
        r.lo[i] = CellCoordinate(bounds.min[i], m_inverse);
        // Keeps hi at or above lo even for inverted or NaN bounds, so the range has at least one
        // cell.
        r.hi[i] = std::max(r.lo[i], CellCoordinate(bounds.max[i], m_inverse));
    }
    return r;
}

uint64_t SpatialGrid::Key(int32_t x, int32_t y, int32_t z) {
    // Maps -1048575..1048575 to 1..2097151, which just fits 21 bits, so distinct cells get
    // distinct keys.
    const auto u = [](int32_t v) { return uint64_t(uint32_t(v + kCellLimit + 1)) & 0x1FFFFFu; };
    return (u(x) << 42) | (u(y) << 21) | u(z);
}

void SpatialGrid::Place(uint32_t id, const Aabb& bounds) {
    if (id >= m_items.size()) m_items.resize(id + 1);
    Item&       item  = m_items[id];
    const Range range = RangeOf(bounds);
    // With cells of 4, a box moving from 1..2 to 2..3 on an axis stays in cell 0, and only its
    // bounds need storing.
    if (item.placed && range == item.range) {
        item.bounds = bounds;
        return;
    }
    if (item.placed) Unfile(id, item);
    item.range  = range;
    item.bounds = bounds;
    File(id, item);
}

void SpatialGrid::Remove(uint32_t id) {
    if (!Contains(id)) return;
    Unfile(id, m_items[id]);
}

void SpatialGrid::Clear() {
    // The cell lists are emptied but not removed, so the indices held in m_cellIndex remain right.
    for (auto& cell : m_cells) cell.resize(0);
    for (Item& item : m_items) item = Item{};
    m_large.resize(0);
    m_placed.resize(0);
}

void SpatialGrid::File(uint32_t id, Item& item) {
    item.placed = true;
    item.place  = uint32_t(m_placed.size());
    m_placed.push_back(id);
    item.large = item.range.CellCount() > kMaxCellsPerItem;
    if (item.large) {
        m_large.push_back(id);
        return;
    }
    const Range& r = item.range;
    for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
            for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                // The stored value is the index the new list will get, so that list must be
                // appended at once.
                const auto [it, added] = m_cellIndex.try_emplace(Key(x, y, z), uint32_t(m_cells.size()));
                // A new cell starts with room for a crowd, so that colliders passing through
                // it later seldom grow its list during play.
                if (added) m_cells.emplace_back().reserve(kCellRoom);
                m_cells[it->second].push_back(id);
            }
        }
    }
}

void SpatialGrid::Unfile(uint32_t id, Item& item) {
    // Swap-remove from the list of placed items.
    const uint32_t last  = m_placed.back();
    m_placed[item.place] = last;
    // When id is itself the last entry, this writes back its own place and the pop removes it.
    m_items[last].place  = item.place;
    m_placed.pop_back();
    item.placed = false;
    if (item.large) {
        EraseFrom(m_large, id);
        return;
    }
    const Range& r = item.range;
    for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
            for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                const auto it = m_cellIndex.find(Key(x, y, z));
                if (it != m_cellIndex.end()) EraseFrom(m_cells[it->second], id);
            }
        }
    }
}

void SpatialGrid::EraseFrom(std::vector<uint32_t>& list, uint32_t id) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == id) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

} // namespace gym
