#pragma once
// Exceptions of the fiscal core. Every failure of the fiscal components is one
// of them; each carries only its message (UTF-8).

#include <stdexcept>
#include <string>

namespace pdv::dfe {

class EKitDFeException : public std::runtime_error {
public:
    explicit EKitDFeException(const std::string& msg) : std::runtime_error(msg) {}
    static EKitDFeException Create(const std::string& msg) { return EKitDFeException(msg); }
    static EKitDFeException CreateDef(const std::string& msg) { return EKitDFeException(msg); }
};

class EKitDFeExceptionNoPrivateKey : public EKitDFeException {
public:
    using EKitDFeException::EKitDFeException;
};

class EKitDFeExceptionTimeOut : public EKitDFeException {
public:
    using EKitDFeException::EKitDFeException;
};

// The NF-e component's own kind (messages of the document list and services).
class EKitNFeException : public EKitDFeException {
public:
    using EKitDFeException::EKitDFeException;
};

}  // namespace pdv::dfe
