// System, System.capabilities and System.security: the player this engine presents itself as.
#include "swf/avm1/classes/members.h"

namespace swf::avm1 {

namespace {

// A movie cannot reach the host's clipboard or settings: both are told to the log and do nothing.
Value setClipboard(Interpreter &vm, const Value &, Args a) {
    vm.toString(arg(a, 0));
    vm.host().log("System.setClipboard ignored");
    return Value();
}

Value showSettings(Interpreter &vm, const Value &, Args a) {
    vm.toNumber(arg(a, 0));
    vm.host().log("System.showSettings ignored");
    return Value();
}

// The domains a movie lets in or the policy files it names change nothing: the engine loads
// nothing from other domains.
Value ignoredDomains(Interpreter &, const Value &, Args) {
    return Value();
}

// The sandbox of a movie played from a file by a stand-alone player.
Value sandboxType(Interpreter &, const Value &, Args) {
    return Value("localTrusted");
}

constexpr Member kSystem[] = {
    method("setClipboard", setClipboard, 0),
    method("showSettings", showSettings, 0),
    boolean("useCodepage", false, 0),
};

constexpr Member kSecurity[] = {
    method("allowDomain", ignoredDomains, 0),
    method("allowInsecureDomain", ignoredDomains, 0, 7),
    method("loadPolicyFile", ignoredDomains, 0),
    accessor("sandboxType", sandboxType, nullptr, 0),
};

constexpr Member kCapabilities[] = {
    text("version", "LNX 6,0,79,0", 0),
    text("os", "Linux", 0),
    text("language", "zh-CN", 0),
};

} // namespace

void installSystem(Interpreter &vm) {
    Object *system = vm.newObject();
    vm.global()->setOwn("System", Value(system), kDontEnum);
    Object *caps = vm.newObject();
    system->setOwn("capabilities", Value(caps));
    defineMembers(vm, caps, kCapabilities);
    defineMembers(vm, system, kSystem);
    // Whether local settings need the exact domain: from SWF 7 they do.
    system->setOwn("exactSettings", Value(vm.movieVersion() >= 7), versionFlag(6));
    Object *security = vm.newObject();
    system->setOwn("security", Value(security));
    defineMembers(vm, security, kSecurity);
}

} // namespace swf::avm1
