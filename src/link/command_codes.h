#pragma once

namespace quarnix::command {

// The instrument's command codes, by what the program uses them for. The frame length follows
// from the code's range (CommandLink::Frame).
constexpr int kInit = 1;
constexpr int kIdentify = 4;
constexpr int kFirmwareVersion = 5;
constexpr int kStop = 6;
constexpr int kReadConverters = 7;
constexpr int kArmScope = 9;
constexpr int kReadCompRecord = 10;
constexpr int kTriggerSource = 21;
constexpr int kTriggerSlope = 22;
constexpr int kPollRecord = 23;
constexpr int kTimeBase = 24;
constexpr int kNoiseReject = 25;
constexpr int kFineDelay = 26;
constexpr int kPreTriggerMode = 29;
constexpr int kPrescaler = 30;
constexpr int kNextBlock = 34;  // 34, 35, 36 request blocks 2, 3, 4
constexpr int kArmSpectrum = 37;
constexpr int kGeneratorPrescaler = 38;
constexpr int kEdgeMode = 41;
constexpr int kOscillatorTuning = 42;
constexpr int kTriggerLevel = 51;
constexpr int kGain = 52;
constexpr int kOffsetDAC = 54;
constexpr int kCoarseDelay = 59;
constexpr int kPeriod = 61;
constexpr int kTriggerPosition = 62;
constexpr int kStartRoll = 63;
constexpr int kGeneratorPeriod = 64;
constexpr int kGeneratorDuty = 65;
constexpr int kCoupling = 66;
constexpr int kWriteCompByte = 67;
constexpr int kReadRegister = 69;
constexpr int kWriteRegister = 151;

}  // namespace quarnix::command
