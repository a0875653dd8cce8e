// Asynchronous key and button state kept from the input events, as the
// system's key-state query gives it: down now, and pressed since the last
// query of that key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korva {

class InputState {
  public:
    void Press(int virtualKey) {
        if (Valid(virtualKey)) {
            down_[Slot(virtualKey)] = true;
            pressedSinceQuery_[Slot(virtualKey)] = true;
        }
    }
    void Release(int virtualKey) {
        if (Valid(virtualKey))
            down_[Slot(virtualKey)] = false;
    }
    bool IsDown(int virtualKey) const { return Valid(virtualKey) && down_[Slot(virtualKey)]; }
    // Bit 15 down now, bit 0 pressed since the last query; the query clears
    // the pressed bit.
    std::uint16_t Query(int virtualKey) {
        if (!Valid(virtualKey))
            return 0;
        std::size_t k = Slot(virtualKey);
        std::uint16_t state = down_[k] ? 0x8000 : 0;
        if (pressedSinceQuery_[k])
            state |= 1;
        pressedSinceQuery_[k] = false;
        return state;
    }
    // The keyboard went to another program: its keys are up for us now. The
    // mouse buttons are kept, their releases still reach us.
    void ReleaseKeys() {
        for (int vk = 1; vk < 256; ++vk)
            if (vk != 1 && vk != 2 && vk != 4)
                down_[Slot(vk)] = false;
    }

  private:
    static bool Valid(int virtualKey) { return virtualKey > 0 && virtualKey < 256; }
    static std::size_t Slot(int virtualKey) { return static_cast<std::size_t>(virtualKey); }

    std::array<bool, 256> down_{};
    std::array<bool, 256> pressedSinceQuery_{};
};

} // namespace korva
