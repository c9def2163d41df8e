// The fixed addresses of the BIOS data area (segment 0040h) that the model keeps up to date, and
// that programs read and write as on the PC.
#pragma once

#include <cstdint>

namespace platform {

// Fixed addresses of the BIOS data area (segment 0040h) that the model keeps up to date.
namespace bda {
inline constexpr std::uint16_t kSegment = 0x0040;
inline constexpr std::uint16_t kEquipment = 0x10;   // bits 5-4: the display at switch-on
inline constexpr std::uint16_t kMemorySize = 0x13;  // conventional memory in KB
inline constexpr std::uint16_t kShiftFlags = 0x17;
inline constexpr std::uint16_t kKeyboardHead = 0x1A;
inline constexpr std::uint16_t kKeyboardTail = 0x1C;
inline constexpr std::uint16_t kKeyboardBuffer = 0x1E;  // 16 words, through 0x3D
inline constexpr std::uint16_t kFloppyMotorTimeout = 0x40;
inline constexpr std::uint16_t kVideoMode = 0x49;
inline constexpr std::uint16_t kColumns = 0x4A;
inline constexpr std::uint16_t kPageSize = 0x4C;
inline constexpr std::uint16_t kPageStart = 0x4E;
inline constexpr std::uint16_t kCursorPositions = 0x50;  // 8 words: low column, high row
inline constexpr std::uint16_t kCursorShape = 0x60;
inline constexpr std::uint16_t kActivePage = 0x62;
inline constexpr std::uint16_t kCrtcPort = 0x63;
inline constexpr std::uint16_t kTickCount = 0x6C;
inline constexpr std::uint16_t kMidnightFlag = 0x70;
inline constexpr std::uint16_t kRows = 0x84;
inline constexpr std::uint16_t kUserWaitFlag = 0x98;
inline constexpr std::uint16_t kWaitMicroseconds = 0x9C;
inline constexpr std::uint16_t kWaitStatus = 0xA0;
}  // namespace bda

}  // namespace platform
