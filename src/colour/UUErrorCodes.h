#pragma once

// The colour SDK's status codes 7001 to 7098, one list for the enum that the
// SDK objects return and for the names the plug-in framework prints (each
// name is "kUUERR_" followed by the word). 7071 and 7074 are reserved.

#define ORVANE_UU_ERROR_CODES(X)                                                                                    \
    X(7001, notImplemented) X(7002, unknown) X(7003, memFull) X(7004, nilPtr) X(7005, invalidObject)              \
    X(7006, userCanceled) X(7007, fileNotOpen) X(7008, invalidColorWorld) X(7009, invalidProfile)                  \
    X(7010, listFull) X(7011, doubleTooBigForShort) X(7012, tooManyChannels) X(7013, notEnoughData)                \
    X(7014, invalidFileName) X(7015, notFound) X(7016, tableDefNotFound) X(7017, fieldMisaligned)                  \
    X(7018, wrongFieldOrder) X(7019, recordAndStructureSizeMismatch) X(7020, missingHeader) X(7021, wrongSize)     \
    X(7022, invalidIndex) X(7023, invalidTable) X(7024, invalidID) X(7025, invalidField) X(7026, invalidDataType)  \
    X(7027, sizeMismatch) X(7028, invalidLayer) X(7029, noRawLayer) X(7030, noComLayer) X(7031, sqlQuery)          \
    X(7032, sqlRealQuery) X(7033, imageNotOpen) X(7034, yes) X(7035, notLoaded) X(7036, invalidRect)                \
    X(7037, invalidCanvas) X(7038, stackOverflow) X(7039, stackUnderflow) X(7040, invalidFormat)                   \
    X(7041, invalidColorSpace) X(7042, invalidName) X(7043, duplicateName) X(7044, duplicateID)                    \
    X(7045, invalidDrawShape) X(7046, recordNotFound) X(7047, invalidDisplay) X(7048, couldntCreateFolder)         \
    X(7049, invalidDataFormat) X(7050, invalid) X(7051, bufferTooSmall) X(7052, invalidParams)                     \
    X(7053, invalidMagicNo) X(7054, invalidVersion) X(7055, compressionFailed) X(7056, noSWOPDisplays)             \
    X(7057, noColorCriticalDisplays) X(7058, invalidIntent) X(7059, proofImageIDNotFound) X(7060, noCurrentProof)  \
    X(7061, imageIDNotFound) X(7062, invalidProofImageIndex) X(7063, unsupportedVersion) X(7064, bpsMismatch)      \
    X(7065, sppMismatch) X(7066, openFailedClientNotAlive) X(7067, openFailedTimeOut) X(7068, openFailedException) \
    X(7069, initRegionException) X(7070, initRegionError) X(7072, RIPError) X(7073, RIPtimeLimitExpired)           \
    X(7075, RIPnoOutputFiles) X(7076, tagStackFull) X(7077, tagStackUnderflow) X(7078, tooManyProfiles)            \
    X(7079, tooManyImages) X(7080, timeOut) X(7081, notInitialized) X(7082, empty) X(7083, connectionDied)         \
    X(7084, interrupted) X(7085, invalidArea) X(7086, disabled) X(7087, notReady) X(7088, kakaduBusy)              \
    X(7089, invalidPage) X(7090, invalidfJPX) X(7091, invalidfKAK) X(7092, invalidfJPIP) X(7093, modeIsJPIP)       \
    X(7094, openJPIPFailed) X(7095, mutexLocked) X(7096, busy) X(7097, notAvailable) X(7098, notApplicable)
