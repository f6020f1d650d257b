// The C side of an agent plug-in, written once for every agent: its table
// of 22 slots, and the slots that read an opened object.
//
// An agent gathers the procedures of its slots as static member functions
// of one class, named as the slots of AGENT_VECTORS are, and hands out
// AgentSlots<ThatClass>::vectors from its initAgent, which stays the
// plug-in's own extern "C" entry point. Slot 11 and slots 12-15 stay null
// when the class does not name them; every other slot must be named.
//
// Every slot is called from C, so none may let an exception out
// (common/agent_contract.h): OpenedObjectSlots turns a lack of memory into
// ERROR_NOT_ENOUGH_MEMORY, and the agent's own slots catch what they throw.
#pragma once

#include <cstdint>
#include <new>

#include "common/ACDR.h"
#include "common/agent_contract.h"

namespace tiv_cmn {

template <class Agent>
struct AgentSlots {
  static AGENT_VECTORS vectors;

 private:
  static constexpr AGENT_VECTORS Make() {
    AGENT_VECTORS v = {
        Agent::findFirstObjectHandle,
        Agent::findNextObjectHandle,
        Agent::closeFindObjectHandle,
        Agent::keepObject,
        {Agent::openObject, Agent::readObject, Agent::readObjectAttributes, Agent::seekObject,
         Agent::tellObject, Agent::getInfoObject, Agent::closeObject},
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        Agent::getObjectIcon,
        Agent::RunObject,
        Agent::getAttributeNames,
        Agent::getDebugFlag,
        Agent::setDebugFlag,
        Agent::terminateAgent,
    };
    if constexpr (requires { &Agent::objectIndexStatus; }) {
      v.objectIndexStatus = Agent::objectIndexStatus;
    }
    if constexpr (requires { &Agent::propPageInit; }) {
      v.propPageInit = Agent::propPageInit;
      v.propPageValidate = Agent::propPageValidate;
      v.propPageDestroy = Agent::propPageDestroy;
      v.propPageActivate = Agent::propPageActivate;
    }
    return v;
  }
};

template <class Agent>
AGENT_VECTORS AgentSlots<Agent>::vectors = AgentSlots<Agent>::Make();

// Slots 5-8 of an agent whose opened objects `Lookup` finds from the
// caller's pointer (null when it is none of the agent's live objects:
// kRioBadObject), each a call of one member of the object: Read(buffer,
// length, read), ReadAttributes(buffer, length, used, count), Seek(origin,
// offset), and Tell(), which gives the position, or Tell(position), which
// writes it and gives the result.
template <auto Lookup, auto Read, auto ReadAttributes, auto Seek, auto Tell>
struct OpenedObjectSlots {
  static int32_t readObject(void* object, uint8_t* buffer, uint32_t length, uint32_t* read) {
    return Call(object, [&](auto* o) { return (o->*Read)(buffer, length, read); });
  }
  static int32_t readObjectAttributes(void* object, uint8_t* buffer, uint32_t length,
                                      uint32_t* used, uint32_t* count) {
    return Call(object, [&](auto* o) { return (o->*ReadAttributes)(buffer, length, used, count); });
  }
  static int32_t seekObject(void* object, uint16_t origin, int32_t offset) {
    return Call(object, [&](auto* o) { return (o->*Seek)(origin, offset); });
  }
  static int32_t tellObject(void* object, uint32_t* position) {
    return Call(object, [&](auto* o) -> int32_t {
      if constexpr (requires { (o->*Tell)(position); }) {
        return (o->*Tell)(position);
      } else {
        *position = (o->*Tell)();
        return 0;
      }
    });
  }

 private:
  template <class Slot>
  static int32_t Call(void* object, Slot slot) {
    auto* opened = Lookup(object);
    if (opened == nullptr) return kRioBadObject;
    try {
      return slot(opened);
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const ACDR&) {  // an attribute record that could not grow
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
};

}  // namespace tiv_cmn
