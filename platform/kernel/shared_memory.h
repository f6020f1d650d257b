// Named shared memory in the Win32 shape: a block of memory made with
// CreateFileMapping(INVALID_HANDLE_VALUE, ...) and a name, opened by name in
// another of the user's processes, and mapped with MapViewOfFile.
//
// Blocks are kernel objects of platform/kernel/kernel_object.h (per-user files in
// the runtime folder, 0600), sharing one namespace with mutexes, events and
// semaphores. Only memory-backed mappings exist: a real file handle is
// refused with ERROR_INVALID_PARAMETER. A block starts zeroed; its size is
// the one its creator gave, also for a later CreateFileMapping that finds it
// (ERROR_ALREADY_EXISTS). A view keeps its block alive after CloseHandle, as
// in Win32. View offsets must be multiples of the page size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/kernel/last_error.h"
#include "platform/win_types.h"

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

PLATFORM_EXPORT HANDLE CreateFileMapping(HANDLE file, void* security, DWORD protect,
                                         DWORD size_high, DWORD size_low, const char* name);
PLATFORM_EXPORT HANDLE OpenFileMapping(DWORD access, BOOL inherit, const char* name);
// `bytes` 0 maps from the offset to the end. Null with the last error set
// when the range is outside the block.
PLATFORM_EXPORT void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high,
                                    DWORD offset_low, size_t bytes);
// `base` must be an address MapViewOfFile returned.
PLATFORM_EXPORT BOOL UnmapViewOfFile(const void* base);
