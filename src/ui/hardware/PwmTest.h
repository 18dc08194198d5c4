#pragma once
// The PWM output test without a window: while it lives the PWM output follows the slider; on a
// laser kind the bias is off. Made when the dialog is made, so every way out of the dialog (Close,
// the close box, an exception, destruction without a run) leaves the PWM at 0 and the bias as the
// back end keeps it. GUI thread only.

namespace talvex {

class PwmTest {
public:
    static constexpr int kPwmOutput = 5;

    // Reads "MachineType" and "LaserBias"; bias off on laser kinds, then the PWM at 0.
    PwmTest();
    ~PwmTest();
    PwmTest(const PwmTest&) = delete;
    PwmTest& operator=(const PwmTest&) = delete;

    // The slider's value in percent, passed as it is: the back end applies the inversion.
    void SetPercent(int percent);

private:
    bool laser_ = false;
    double laserBias_ = 0;
};

} // namespace talvex
