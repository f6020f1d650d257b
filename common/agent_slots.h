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
// (common/agent_contract.h): OpenedObjectSlots runs its slots under a guard
// (a lack of memory becomes ERROR_NOT_ENOUGH_MEMORY unless the agent names
// its own), and the agent's own slots catch what they throw.
//
// Every agent reads its opened objects through OpenedObjectSlots: the file
// and mail-file agents with their objects' own members; the MAPI agent with
// functions over its opened stream, under the memory guard (its HRESULTs
// map to results inside them); the toolbar agent with functions that give
// the page its fetch from the toolbar program, under a guard that answers
// kRioCannotRead for a link that raised.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>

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

// The guard of OpenedObjectSlots unless an agent names its own: a lack of
// memory becomes ERROR_NOT_ENOUGH_MEMORY. An agent's guard is a type with
// Run(slot), which calls slot() and maps what it throws to a result.
struct MemoryFailures {
  template <class Slot>
  static int32_t Run(Slot&& slot) {
    try {
      return slot();
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const ACDR&) {  // an attribute record that could not grow
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
};

// Slots 5-8 of an agent whose opened objects `Lookup` finds from the
// caller's pointer (a pointer or an owner of the object, null when it is
// none of the agent's live objects: kRioBadObject), each a call of one
// member of the object, or of a function taking the object first:
// Read(buffer, length, read), ReadAttributes(buffer, length, used, count),
// Seek(origin, offset), and Tell(), which gives the position, or
// Tell(position), which writes it and gives the result. Every call runs
// under the guard `Failures`.
template <auto Lookup, auto Read, auto ReadAttributes, auto Seek, auto Tell,
          class Failures = MemoryFailures>
struct OpenedObjectSlots {
  static int32_t readObject(void* object, uint8_t* buffer, uint32_t length, uint32_t* read) {
    return Call(object, [&](auto& o) { return std::invoke(Read, o, buffer, length, read); });
  }
  static int32_t readObjectAttributes(void* object, uint8_t* buffer, uint32_t length,
                                      uint32_t* used, uint32_t* count) {
    return Call(object, [&](auto& o) {
      return std::invoke(ReadAttributes, o, buffer, length, used, count);
    });
  }
  static int32_t seekObject(void* object, uint16_t origin, int32_t offset) {
    return Call(object, [&](auto& o) { return std::invoke(Seek, o, origin, offset); });
  }
  static int32_t tellObject(void* object, uint32_t* position) {
    return Call(object, [&](auto& o) -> int32_t {
      if constexpr (std::is_invocable_v<decltype(Tell), decltype(o), uint32_t*>) {
        return std::invoke(Tell, o, position);
      } else {
        *position = std::invoke(Tell, o);
        return 0;
      }
    });
  }

 private:
  template <class Slot>
  static int32_t Call(void* object, Slot slot) {
    auto opened = Lookup(object);
    if (!opened) return kRioBadObject;
    return Failures::Run([&]() -> int32_t { return slot(*opened); });
  }
};

}  // namespace tiv_cmn
