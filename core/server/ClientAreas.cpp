/*
 * Builds the object names by plain joining, the event names on top of the process area's name;
 * both sides must build identical strings to meet.
 */
#include "core/server/ClientAreas.h"

namespace core::server {

std::string ClientProcessAreaName(int client) {
    return "Client " + std::to_string(client) + " Process";
}

std::string ClientWriteAreaName(int client) {
    return "ClientWrite " + std::to_string(client) + " Process";
}

std::string ServerEventName(int client) { return ClientProcessAreaName(client) + "EVENT"; }

// Client 2, stream 0 gives "Client 2 ProcessEVENTserial2_0".
std::string DataEventName(int client, int stream) {
    return ServerEventName(client) + "serial" + std::to_string(client) + "_" +
           std::to_string(stream);
}

std::string NonSerialEventName(int client, int stream) {
    return ServerEventName(client) + "nonserial" + std::to_string(client) + "_" +
           std::to_string(stream);
}

}  // namespace core::server
