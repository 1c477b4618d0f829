// A client of the typed containers, compiled with strict warnings as errors
// by CheckStrictClient.py: every member of the three containers and of the
// raw ranges instantiated, and the iterator and range concepts asserted in
// C++20. Compiled, never run.
#include <ZorUtilities/ZorMixedIndexTable.h>
#include <ZorUtilities/ZorMixedIndexTableWithAssoc.h>
#include <ZorUtilities/ZorPointerMap.h>
#include <ZorUtilities/ZorPointerSet.h>
#include <ZorUtilities/ZorTagMap.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>
#if __cplusplus >= 202002L
#include <concepts>
#include <ranges>
#endif

struct Particle {
  int Id;
};

template <class C> constexpr bool Modelled() {
#if __cplusplus >= 202002L
  static_assert(std::bidirectional_iterator<typename C::iterator>);
  static_assert(std::ranges::bidirectional_range<const C> && std::ranges::sized_range<const C>);
#endif
  static_assert(std::is_same_v<typename std::iterator_traits<typename C::iterator>::iterator_category,
                               std::input_iterator_tag>);
  return true;
}
static_assert(Modelled<ZorPointerSet<Particle>>());
static_assert(Modelled<ZorPointerMap<const Particle, Particle, ZorMixedIndexTableWithAssoc>>());
static_assert(Modelled<ZorTagMap<ZorVertex>>());
static_assert(Modelled<ZorTagMap<ZorFace>>());

// Every generic member, on any of the containers.
template <class C, class Value>
std::size_t Generic(C& Container, const Value& V, typename C::key_type K,
                    typename C::key_type Absent) {
  C Copy(Container);
  C Moved(std::move(Copy));
  Copy = Container;
  Moved = std::move(Copy);
  swap(Moved, Copy);
  Moved.swap(Copy);
  std::swap(Moved, Copy);
  C Listed = {V};
  C Ranged(Listed.begin(), Listed.end());
  std::vector<Value> Values(Container.begin(), Container.end());
  Ranged.insert(Values.begin(), Values.end());
  Ranged.insert({V, V});
  Ranged.insert(Ranged.cend(), V);
  std::copy(Values.begin(), Values.end(), std::inserter(Ranged, Ranged.end()));
  auto [At, New] = Ranged.insert(V);
  std::size_t Sum = New ? 1u : 0u;
  Sum += static_cast<std::size_t>(std::distance(Container.begin(), Container.end()));
  Sum += static_cast<std::size_t>(
      std::count_if(Container.cbegin(), Container.cend(), [&](const Value& E) { return E == V; }));
  Sum += std::find(Container.rbegin(), Container.rend(), V) == Container.crend() ? 1u : 0u;
  Sum += Container.size() + Container.count(K) + (Container.contains(Absent) ? 1u : 0u);
  Sum += Container.empty() || Container.IsEmpty() ? 1u : 0u;
  Sum += static_cast<std::size_t>(Container.GetNbElems() + Container.GetIndex(K));
  Sum += Container.find(K) == Container.end() ? 1u : 0u;
  Sum += Container.Contains(K) ? 1u : 0u;
  if (!Container.empty())
    Sum += Container.front() == Container.back() ? 1u : 0u;
  Sum += Container == Ranged || Container != Moved ? 1u : 0u;
  At = Ranged.erase(At);
  Ranged.erase(Ranged.begin(), Ranged.end());
  Sum += Ranged.erase(K) + erase_if(Moved, [](const Value&) { return false; });
  Sum += static_cast<std::size_t>(Moved.RemoveIf([](const Value&) { return true; }));
  Sum += static_cast<std::size_t>(ZorRange::RemoveIf(Moved, [](const Value&) { return true; }));
  Sum += Moved.Remove(K) ? 1u : 0u;
  Moved.clear();
  Moved.RemoveAll();
  Sum += Container.max_size() > 0 ? 1u : 0u;
  Sum += sizeof(Container.Raw());
#if __cplusplus >= 202002L
  Sum += std::ranges::find(Container, V) == Container.end() ? 1u : 0u;
  Sum += static_cast<std::size_t>(std::ranges::distance(Container));
#endif
  return Sum;
}

// The map members, on either map.
template <class C, class Key, class Mapped>
std::size_t Mapping(C& Map, Key K, Mapped M) {
  std::size_t Sum = Map.Insert(K, M) ? 1u : 0u;
  Sum += Map.InsertOrAssign(K, M) ? 1u : 0u;
  Sum += Map.FindOrInsert(K, [M] { return M; }) == M ? 1u : 0u;
  Sum += Map.Find(K) == M ? 1u : 0u;
  Sum += Map.Lookup(K) ? 1u : 0u;
  Sum += Map.at(K) == M ? 1u : 0u;
  Sum += Map.ModifyAssoc(K, M) ? 1u : 0u;
  Sum += Map.Take(K) ? 1u : 0u;
  Sum += Map.GetElemAndAssoc(1) ? 1u : 0u;
  return Sum;
}

std::size_t UseEverything(Particle* P, ZorVertex* V, ZorFace* F) {
  ZorPointerSet<Particle, ZorMixedIndexTable> Set(ZorBucketCount::ForMixedIndex(100));
  std::size_t Sum = Generic(Set, P, static_cast<const Particle*>(P), nullptr);
  Sum += Set.Insert(P) ? 1u : 0u;
  Sum += Set.GetElem(1) == P ? 1u : 0u;

  ZorPointerMap<const Particle, Particle> Map;
  Sum += Generic(Map, ZorRange::Pair<const Particle, Particle>{P, P},
                 static_cast<const Particle*>(P), nullptr);
  Sum += Mapping(Map, static_cast<const Particle*>(P), P);

  ZorTagMap<ZorVertex> Vertices(ZorBucketCount::ForTags(100));
  Sum += Generic(Vertices, ZorRange::Tagged<ZorVertex>{1u, V}, 1u, 0u);
  Sum += Mapping(Vertices, 1u, V);
  ZorTagMap<ZorFace> Faces;
  Sum += Generic(Faces, ZorRange::Tagged<ZorFace>{2u, F}, 2u, 0u);
  Sum += Mapping(Faces, 2u, F);

  for (const void* E : ZorRange::Elements(Set.Raw()))
    Sum += E ? 1u : 0u;
  for (auto [Key, Value] : ZorRange::Pairs<const Particle, Particle>(Map.Raw()))
    Sum += Key == Value ? 1u : 0u;
  for (auto [Tag, Vertex] : ZorRange::Tags(Vertices.Raw()))
    Sum += Tag + (Vertex ? 1u : 0u);
  const auto Range = ZorRange::Elements<Particle>(Set.Raw());
  Sum += Range.size() + static_cast<std::size_t>(std::distance(Range.begin(), Range.end()));
  return Sum;
}
