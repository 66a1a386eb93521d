/*
 * Keeps one record per server address, under one mutex so callers on several threads each see a
 * whole update. Records are made on first use by any recording call and never removed. Sent and
 * RateLimited only ever move the next allowed time later, Answered clears the backoff, and Denied
 * marks the address refused until UseServerList gets different list text.
 */
#include "core/ntp/address_pacing.h"

#include <algorithm>

namespace vantorel {

AddressPacing::TimePoint AddressPacing::NextAllowed(const platform::NetAddress& address) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_records.find(address);
  return found == m_records.end() ? TimePoint{} : found->second.next;
}

bool AddressPacing::Refused(const platform::NetAddress& address) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_records.find(address);
  return found != m_records.end() && found->second.refused;
}

void AddressPacing::Sent(const platform::NetAddress& address, TimePoint at) {
  std::lock_guard lock(m_mutex);
  Record& record = m_records[address];
  // max keeps a longer RATE wait already set from being shortened by a later send.
  record.next = std::max(record.next, at + kSpacing + kMargin);
}

void AddressPacing::Answered(const platform::NetAddress& address) {
  std::lock_guard lock(m_mutex);
  m_records[address].backoff = std::chrono::seconds{0};
}

void AddressPacing::RateLimited(const platform::NetAddress& address, TimePoint at) {
  std::lock_guard lock(m_mutex);
  Record& record = m_records[address];
  // Example: the first RATE gives max(8 s, 0) = 8 s, then 16 s, 32 s and so on, capped at 3600 s,
  // until Answered resets the backoff to zero.
  record.backoff = std::min(kLongestWait, std::max(2 * kSpacing, 2 * record.backoff));
  record.next = std::max(record.next, at + record.backoff);
}

void AddressPacing::Denied(const platform::NetAddress& address) {
  std::lock_guard lock(m_mutex);
  m_records[address].refused = true;
}

void AddressPacing::UseServerList(const std::string& names) {
  std::lock_guard lock(m_mutex);
  if (names == m_list) return;
  m_list = names;
  for (auto& [address, record] : m_records) record.refused = false;
}

}  // namespace vantorel
