// Win32 global memory off Windows: a thread-safe table of blocks.
//
// Handles are tokens that are never a block's address (they are 4 modulo 8,
// heap addresses are 16-aligned), so passing an address where a handle is
// wanted fails cleanly instead of reaching memory.  Handles are never reused,
// so a freed handle stays invalid.  Every block is zero-filled, and a resize
// always moves the bytes, so a stale address shows up under the sanitizers.
#include <zuzuviz/zuzuviz_win32.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/test_controls.h"

namespace {

using zuzuviz::test_controls::PlatformCall;
using zuzuviz::test_controls::detail::ConsumeFault;

// A 32-bit process cannot have a block of 2 GiB or more.
constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;
constexpr uintptr_t kFirstHandle = 0x10004;
constexpr uintptr_t kHandleStep = 8;

struct Block {
    unsigned char* bytes = nullptr;  // null for a zero-length (discarded) block
    SIZE_T size = 0;
    UINT locks = 0;
};

class BlockTable {
  public:
    std::mutex mutex;
    std::unordered_map<uintptr_t, Block> blocks;
    std::unordered_map<const void*, uintptr_t> owners;  // first byte -> handle
    uintptr_t nextHandle = kFirstHandle;

    Block* Find(HGLOBAL handle) {
        auto found = blocks.find(reinterpret_cast<uintptr_t>(handle));
        return found == blocks.end() ? nullptr : &found->second;
    }
};

// Never destroyed: hosts may free blocks from static destructors of their own.
BlockTable& Table() {
    static BlockTable* table = new BlockTable;
    return *table;
}

unsigned char* NewBytes(SIZE_T size) {
    if (size == 0) return nullptr;
    return static_cast<unsigned char*>(std::calloc(size, 1));
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT /*flags*/, SIZE_T bytes) {
    if (bytes > kLargestBlock || ConsumeFault(PlatformCall::GlobalAlloc)) return nullptr;
    Block block;
    block.size = bytes;
    block.bytes = NewBytes(bytes);
    if (bytes != 0 && block.bytes == nullptr) return nullptr;

    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    uintptr_t handle = table.nextHandle;
    table.nextHandle += kHandleStep;
    table.blocks.emplace(handle, block);
    if (block.bytes != nullptr) table.owners.emplace(block.bytes, handle);
    return reinterpret_cast<HGLOBAL>(handle);
}

LPVOID GlobalLock(HGLOBAL handle) {
    if (handle == nullptr || ConsumeFault(PlatformCall::GlobalLock)) return nullptr;
    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = table.Find(handle);
    if (block == nullptr || block->bytes == nullptr) return nullptr;
    ++block->locks;
    return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = table.Find(handle);
    if (block == nullptr || block->locks == 0) return FALSE;
    --block->locks;
    return block->locks != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    BlockTable& table = Table();
    unsigned char* bytes = nullptr;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.blocks.find(reinterpret_cast<uintptr_t>(handle));
        if (found == table.blocks.end()) return handle;
        bytes = found->second.bytes;
        if (bytes != nullptr) table.owners.erase(bytes);
        table.blocks.erase(found);
    }
    std::free(bytes);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = table.Find(handle);
    return block == nullptr ? 0 : block->size;
}

UINT GlobalFlags(HGLOBAL handle) {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = table.Find(handle);
    if (block == nullptr) return GMEM_INVALID_HANDLE;
    UINT flags = block->locks < GMEM_LOCKCOUNT ? block->locks : GMEM_LOCKCOUNT;
    if (block->bytes == nullptr) flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalHandle(LPCVOID address) {
    if (address == nullptr) return nullptr;
    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.owners.find(address);
    return found == table.owners.end() ? nullptr : reinterpret_cast<HGLOBAL>(found->second);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT /*flags*/) {
    if (bytes > kLargestBlock || ConsumeFault(PlatformCall::GlobalReAlloc)) return nullptr;
    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Block* block = table.Find(handle);
    // A locked block keeps its address for its holders: it is never resized.
    if (block == nullptr || block->locks != 0) return nullptr;

    unsigned char* moved = NewBytes(bytes);
    if (bytes != 0 && moved == nullptr) return nullptr;
    SIZE_T kept = block->size < bytes ? block->size : bytes;
    if (kept != 0) std::memcpy(moved, block->bytes, kept);
    if (block->bytes != nullptr) table.owners.erase(block->bytes);
    std::free(block->bytes);
    block->bytes = moved;
    block->size = bytes;
    if (moved != nullptr) table.owners.emplace(moved, reinterpret_cast<uintptr_t>(handle));
    return handle;
}

}  // extern "C"

std::size_t zuzuviz::test_controls::LiveGlobalBlocks() {
    BlockTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.blocks.size();
}
